#!/usr/bin/env python3
"""The viewer beside glogg and lnav on the same file of ENTRIES entries (1000000 unless given),
under one X server (run it in xvfb-run): start to first paint and each program's memory.

At 1000000 entries the file is the dump of a full 1000000 x 256 main log, as the dump tool
writes it, and, ours against ours, the viewer showing that live main log itself is measured
beside the viewer on its dump. Past that a log would take gigabytes of shared memory, so the
benchmark writes the dump itself (the same formatted lines) and there is no live side. Ours is
the viewer's test variant, with the fixed settings moved into a temporary folder and a main log
that does not exist, so its window holds the file alone. Every program is measured the same way
from outside: the time from starting it until the screen shows a page of text, found by grabbing
the screen, and its peak resident memory (VmRSS) and peak anonymous resident memory (RssAnon:
what it holds of its own; a mapped file or the page cache does not count). The view's private
memory per line is ours' peak anonymous memory on the file less that on a file of 200 lines, over
the file's lines. Then the file is indexed alone (the viewer's line index, as it opens a file)
beside `wc -l` on the same file. The sides alternate over five rounds; each line gives the median
ratio and its spread.

Goals: first paint at most 0.5 x glogg's and 0.5 x lnav's; peak resident memory at most
glogg's + 64 MiB; private memory at most 8 bytes a line; indexing at least 1 GB/s.

usage: first_paint.py BUILD_DIR [ENTRIES]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ratios  # noqa: E402

ROUNDS = 5
TIMEOUT = 30.0
DARK = 96        # a pixel darker than this is text
PAGE = 0.03      # the share of dark pixels of a window showing a page of text (an empty one has far fewer)


def window_of(pid):
    """The program's largest visible window, or None while it has none."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    best = None
    for wid in found.stdout.split():
        geometry = subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True, text=True).stdout
        for part in geometry.split():
            if "x" in part and part.replace("x", "").isdigit():
                w, h = (int(v) for v in part.split("x"))
                if best is None or w * h > best[0]:
                    best = (w * h, wid)
    return best[1] if best else None


def dark_share(wid):
    """The share of text-dark pixels in the window's picture."""
    shot = subprocess.run(["import", "-window", wid, "-depth", "8", "gray:-"], capture_output=True)
    if shot.returncode != 0:
        return 0.0
    raw = shot.stdout
    return len(raw.translate(None, bytes(range(DARK, 256)))) / max(len(raw), 1)


def status_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def anon_kib(pid):
    return status_kib(pid, "RssAnon")


def launch(argv, env, work):
    """Starts a program with a fresh configuration, so nothing it kept from an earlier round
    counts; gives the process and the moment it was started."""
    config = tempfile.mkdtemp(prefix="config-", dir=work)
    env = dict(env, XDG_CONFIG_HOME=config)
    start = time.monotonic()
    return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), start


def wait_for_page(proc, start, poll=None):
    """Waits until the program's window shows a page of text: the seconds from start and the
    window, or (None, last share of dark pixels) when it shows none within TIMEOUT."""
    last = 0.0
    while time.monotonic() - start < TIMEOUT:
        if poll:
            poll()
        wid = window_of(proc.pid)  # looked up anew: the first window mapped need not be the main one
        # A window mapped but not yet drawn is all black: no page yet.
        last = dark_share(wid) if wid else 0.0
        if PAGE <= last <= 0.5:
            return time.monotonic() - start, wid
        if proc.poll() is not None:
            print(f"  {proc.args[0]} ended with status {proc.returncode} before showing a page", file=sys.stderr)
            break
    return None, last


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def run_once(argv, env, work, in_terminal=False):
    """One start of a program until it shows a page of text: the seconds that took and its
    peak memory in bytes. A program in_terminal runs in the terminal that argv starts; its
    memory is its own (the terminal's child's), not the terminal's."""
    proc, start = launch(argv, env, work)
    peak = 0
    peak_rss = 0

    def note_memory():
        nonlocal peak, peak_rss
        pids = children(proc.pid) if in_terminal else [proc.pid]
        peak = max([peak] + [anon_kib(pid) for pid in pids])
        peak_rss = max([peak_rss] + [status_kib(pid, "VmRSS") for pid in pids])

    try:
        painted, found = wait_for_page(proc, start, note_memory)
        # Whatever it still builds in the background counts towards its memory.
        settle = time.monotonic() + 2.0
        while time.monotonic() < settle and proc.poll() is None:
            note_memory()
            time.sleep(0.05)
    finally:
        stop(proc)
    if painted is None:
        print(f"  {argv[0]}: last share of dark pixels {found:.4f}", file=sys.stderr)
    return painted, peak * 1024, peak_rss * 1024


def viewer_environment(work, name, records, home="home"):
    """The environment in which the viewer's test variant keeps its settings inside work (in
    the folder home): its main log is the segment name, of records entries of 256 bytes."""
    home = os.path.join(work, home)
    os.makedirs(os.path.join(home, "Halvex/Logging/Tavrin"))
    with open(os.path.join(home, "Halvex/Logging/Tavrin/Tavrin.ini"), "w") as f:
        f.write(f"[Logging]\nName={name}\nNumberOfRecords={records}\nLengthOfRecord=256\n")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
               HVX_TEST_ROOT=os.path.join(work, "root"), HVX_TEST_SEGMENT_SUFFIX=f"_fp{os.getpid()}")
    env.pop("QT_QPA_PLATFORM", None)
    return env


def make_log(bench, name, dump):
    """Starts the benchmark's log maker: a full 1000000 x 256 main log named name, its dump
    written to dump. The log lives until the maker's input is closed; check for its "ready"."""
    return subprocess.Popen([bench, "--make-log", name, dump], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


def setting_up(prefix, tag):
    """From the build folder (the first argument): the benchmark's log maker, the viewer, a
    fresh work folder named by prefix, a log name unique to this run, and its dump's path."""
    build = sys.argv[1]
    work = tempfile.mkdtemp(prefix=prefix)
    return (os.path.join(build, "bench/viewer/bench_viewer"), os.path.join(build, "LogViewer/App/HVX-Log-Viewer-test"),
            work, f"viewer_{tag}_{os.getpid()}", os.path.join(work, "dump.log"))


def index_rounds(bench, dump):
    """The viewer's line index on the file alone beside wc -l, alternated: seconds of each and
    the lines and bytes the index found."""
    ours, peer, lines, size = [], [], 0, os.path.getsize(dump)
    for _ in range(ROUNDS):
        out = subprocess.run([bench, "--index", dump], capture_output=True, text=True, check=True).stdout.split()
        ours.append(float(out[0]))
        lines = int(out[2])
        start = time.monotonic()
        subprocess.run(["wc", "-l", dump], stdout=subprocess.DEVNULL, check=True)
        peer.append(time.monotonic() - start)
    return ours, peer, lines, size


def main():
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    bench, viewer, work, name, dump = setting_up("viewer-first-paint-", "fp")
    live = entries == 1000000
    env = viewer_environment(work, name, 1000000)
    maker = make_log(bench, name, dump) if live else None
    try:
        if live and maker.stdout.readline().strip() != "ready":
            print("viewer first paint vs glogg: the log could not be made")
            return 1
        if not live and subprocess.run([bench, "--make-dump", str(entries), dump]).returncode != 0:
            print(f"viewer first paint vs glogg: the dump of {entries} entries could not be written")
            return 1
        # A page of lines, for the viewer's own memory beside that of the file's view.
        small = os.path.join(work, "one-page.log")
        with open(dump, "rb") as f, open(small, "wb") as out:
            for _ in range(200):
                out.write(f.readline())
        # The same file for all; the main log of this environment is never made.
        file_env = viewer_environment(work, name + "_none", 1000000, "home-file")
        sides = {
            "ours on the dump": ([viewer, dump], file_env, False),
            "glogg on the dump": (["glogg", dump], env, False),
            "ours on one page": ([viewer, small], file_env, False),
        }
        if live:
            sides["ours on the live log"] = ([viewer], env, False)
        if shutil.which("lnav") and shutil.which("xterm"):
            # A terminal viewer, in a terminal window of the size of ours, its settings in a
            # folder of the run's own.
            sides["lnav on the dump"] = (["xterm", "-geometry", "160x50", "-e", "lnav", dump], env, True)
        else:
            print("viewer first paint vs lnav: skipped (lnav or xterm missing; scripts/setup installs them)")
        times = {who: [] for who in sides}
        memory = {who: [] for who in sides}
        resident = {who: [] for who in sides}
        for _ in range(ROUNDS):
            for who, (argv, side_env, in_terminal) in sides.items():
                painted, peak, peak_rss = run_once(argv, side_env, work, in_terminal)
                if painted is None:
                    print(f"viewer first paint: {who} showed no page of text within {TIMEOUT:.0f} s")
                    return 1
                times[who].append(painted)
                memory[who].append(peak)
                resident[who].append(peak_rss)
        index_ours, index_wc, lines, size = index_rounds(bench, dump)
        what = f"a dump of {entries} entries ({lines} lines, {size / 1e9:.2f} GB)"
        ours, glogg = "ours on the dump", "glogg on the dump"
        ratios.report(f"viewer first paint, {what}, vs glogg on the same file", times[ours], times[glogg], "0.5",
                      unit="s")
        if "lnav on the dump" in sides:
            lnav = "lnav on the dump"
            ratios.report(f"viewer first paint, {what}, vs lnav (in xterm) on the same file", times[ours],
                          times[lnav], "0.5", unit="s")
            ratios.report(f"viewer peak anonymous memory, {what}, vs lnav's on the same file", memory[ours],
                          memory[lnav], "n/a", unit="B")
        ratios.report(f"viewer peak resident memory, {what}, vs glogg's + 64 MiB on the same file", resident[ours],
                      [r + 64 * 2**20 for r in resident[glogg]], "1.0", unit="B")
        ratios.report(f"viewer peak anonymous memory, {what}, vs glogg's on the same file", memory[ours],
                      memory[glogg], "n/a", unit="B")
        per_line = [max(m - b, 1) / lines for m, b in zip(memory[ours], memory["ours on one page"])]
        ratios.report(f"viewer private memory per line of its view, {what}, vs a goal of 8 bytes a line", per_line,
                      [8.0] * len(per_line), "1.0", unit="B")
        ratios.report(f"viewer line index of {what} vs wc -l on the same file", index_ours, index_wc, ">=n/a", unit="s")
        ratios.report(f"viewer line index of {what} vs a goal rate of 1 GB/s", index_ours, [size / 1e9] * len(index_ours), ">=1.0",
                      unit="s")
        print(f"  (the line index: {size / statistics.median(index_ours) / 1e9:.2f} GB/s, median of {ROUNDS}; "
              f"ours on a page of lines: first paint {statistics.median(times['ours on one page']):.3f} s)")
        if live:
            ratios.report("ours vs ours: viewer first paint, the 1000000 x 256 main log live vs its dump",
                          times["ours on the live log"], times[ours], "n/a", unit="s")
            ratios.report("ours vs ours: viewer peak anonymous memory, the 1000000 x 256 main log live vs its dump",
                          memory["ours on the live log"], memory[ours], "n/a", unit="B")
        return ratios.status()
    finally:
        if maker:
            maker.stdin.close()
            maker.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
