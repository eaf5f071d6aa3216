#!/usr/bin/env python3
"""The viewer beside glogg on the same 1000000 entries, under one X server (run it in
xvfb-run): start to first paint and the program's own memory (peak anonymous resident
memory: neither the log's shared segment nor a mapped file counts).

Ours shows a full 1000000 x 256 main log of its own (the viewer's test variant, with the
fixed settings moved into a temporary folder); glogg shows the dump of the same log, as the
dump tool writes it. Both are measured the same way from outside: the time from starting the
program until the screen shows a page of text, found by grabbing the screen. The two
alternate over five rounds; each line gives the median ratio and its spread.

usage: first_paint.py BUILD_DIR
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 5
TIMEOUT = 30.0
DARK = 96        # a screen pixel darker than this is text
PAGE = 0.02      # the share of dark pixels of a page of text (an empty window has far fewer)


def dark_share():
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "gray:-"],
                         capture_output=True, check=True).stdout
    return len(raw.translate(None, bytes(range(DARK, 256)))) / max(len(raw), 1)


def anon_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_once(argv, env):
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    painted = None
    try:
        while time.monotonic() - start < TIMEOUT:
            peak = max(peak, anon_kib(proc.pid))
            if dark_share() >= PAGE:
                painted = time.monotonic() - start
                break
            if proc.poll() is not None:
                break
        # Whatever it still builds in the background counts towards its memory.
        settle = time.monotonic() + 2.0
        while time.monotonic() < settle and proc.poll() is None:
            peak = max(peak, anon_kib(proc.pid))
            time.sleep(0.05)
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return painted, peak * 1024


def line(name, ours, peer, unit, scale, goal):
    ratios = [o / p for o, p in zip(ours, peer)]
    print(f"{name}: ours {statistics.median(ours) / scale:.3g} {unit}, peer {statistics.median(peer) / scale:.3g} {unit}, "
          f"ratio {statistics.median(ratios):.2f} [{min(ratios):.2f}–{max(ratios):.2f}] (goal <= {goal})", flush=True)


def main():
    build = sys.argv[1]
    bench = os.path.join(build, "bench/viewer/bench_viewer")
    viewer = os.path.join(build, "LogViewer/App/HVX-Log-Viewer-test")
    work = tempfile.mkdtemp(prefix="viewer-first-paint-")
    name = f"viewer_fp_{os.getpid()}"
    dump = os.path.join(work, "dump.log")
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "Halvex/Logging/Tavrin"))
    with open(os.path.join(home, "Halvex/Logging/Tavrin/Tavrin.ini"), "w") as f:
        f.write(f"[Logging]\nName={name}\nNumberOfRecords=1000000\nLengthOfRecord=256\n")
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=runtime,
               HVX_TEST_ROOT=os.path.join(work, "root"), HVX_TEST_SEGMENT_SUFFIX=f"_fp{os.getpid()}")
    env.pop("QT_QPA_PLATFORM", None)
    maker = subprocess.Popen([bench, "--make-log", name, dump], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        if maker.stdout.readline().strip() != "ready":
            print("viewer first paint vs glogg: the log could not be made")
            return 1
        times = {"ours": [], "peer": []}
        memory = {"ours": [], "peer": []}
        for _ in range(ROUNDS):
            for who, argv in (("ours", [viewer]), ("peer", ["glogg", dump])):
                painted, peak = run_once(argv, env)
                if painted is None:
                    print(f"viewer first paint vs glogg: {who} showed no page of text within {TIMEOUT:.0f} s")
                    return 1
                times[who].append(painted)
                memory[who].append(peak)
        size = os.path.getsize(dump)
        line("viewer first paint, 1000000 x 256 main log, vs glogg on its dump", times["ours"], times["peer"], "s", 1, 0.5)
        line("viewer own memory (peak), 1000000 x 256 main log, vs glogg on its dump", memory["ours"], memory["peer"],
             "MB", 1e6, 1.0)
        print(f"  (dump {size / 1e6:.0f} MB; glogg holds {statistics.median(memory['peer']) / size:.2f}x of it)")
        return 0
    finally:
        maker.stdin.close()
        maker.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
