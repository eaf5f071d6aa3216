#!/usr/bin/env python3
"""The viewer's filter beside glogg's search of the same 1000000 entries, under one X server
(run it in xvfb-run).

glogg shows the dump of a full 1000000 x 256 main log, as the dump tool writes it; ours shows
the same dump as a file view and, in a second set of lines, the live log it was made from. Each
program is started afresh for every measurement; once its window shows a page and it has gone
idle, a user's keys are sent to it:
  ours:  Ctrl+F (to the search field), the pattern, and once idle again Ctrl+L (filter on);
  glogg: Alt+T twice (the first opens the Tools menu, the second reaches the search line,
         whose label shares the key), the pattern, and once idle again Return.
The time runs from the last key until the result is on screen, found the same way for both:
the program's CPU time (all its threads, /proc/PID/stat) has stopped rising and its window's
picture has stopped changing, whichever comes later. glogg searches in a thread of its own and
draws its matches as they come, so neither alone would do. Ours and glogg alternate over five
rounds; each pattern and source gives one line with the median ratio and its spread. Each
program's default search is used: ours ignores case, glogg does not.

Set HVX_BENCH_SHOTS to a folder to keep there the first round's pictures of each program, once
the pattern is typed and with the result (named ours-file-..., peer-live-... and so on).

usage: filter_vs_glogg.py BUILD_DIR
"""
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no caches beside the sources
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
import first_paint  # noqa: E402
import ratios  # noqa: E402

ROUNDS = 5
TIMEOUT = 60.0       # for any one wait
QUIET = 0.5          # seconds without CPU use that count as idle
SAMPLE = 0.005       # seconds between looks at the CPU time
STILL_BITS = 1000    # pictures differing in fewer bits are the same (a text cursor blinking is ~110)

# The pattern, what it finds in the dump (entry N's text ends in letter 'a' + N % 26), and the
# share of lines it finds: "7 h" is an entry number ending in 7 followed by h, N % 130 == 7.
PATTERNS = (("7 h", "7693 of 1000000 lines, 0.8 %"), ("entry", "every line"))


def cpu_ticks(pid):
    """User and system time of all the process's threads so far, in clock ticks."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])


class CpuWatch:
    """Samples a process's CPU time in a thread of its own, so that the moment its work ended is
    known to a few milliseconds while the window is being grabbed."""

    def __init__(self, pid):
        self.pid = pid
        self.samples = []  # (monotonic time, ticks), only where the ticks changed, plus the latest
        self.latest = (time.monotonic(), cpu_ticks(pid) or 0)
        self.samples.append(self.latest)
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            ticks = cpu_ticks(self.pid)
            if ticks is None:
                break
            now = time.monotonic()
            with self.lock:
                if ticks != self.latest[1]:
                    self.samples.append((now, ticks))
                self.latest = (now, ticks)
            time.sleep(SAMPLE)

    def stop(self):
        self.running = False
        self.thread.join()

    def work_end(self, since):
        """When the work after since ended: the first moment the CPU time came within one tick
        of what it is now (a blinking text cursor may add one); and whether it has been idle
        since for QUIET seconds."""
        with self.lock:
            now, final = self.latest
            samples = list(self.samples)
        before = [ticks for t, ticks in samples if t <= since]
        end = since
        if not before or final - before[-1] > 1:
            end = next(t for t, ticks in samples if t > since and ticks >= final - 1)
        return end, now - end >= QUIET


def grab(wid):
    shot = subprocess.run(["import", "-window", wid, "-depth", "8", "gray:-"], capture_output=True)
    return shot.stdout if shot.returncode == 0 else b""


def differing_bits(a, b):
    if len(a) != len(b):
        return 8 * max(len(a), len(b))
    return (int.from_bytes(a, "little") ^ int.from_bytes(b, "little")).bit_count()


def settle(proc, wid, cpu, since):
    """Waits until the program is idle and its picture still: the moment its result was on
    screen (seconds after since) and that picture, or None after TIMEOUT."""
    run_start, run_picture, run_length = None, None, 0
    while time.monotonic() - since < TIMEOUT and proc.poll() is None:
        taken = time.monotonic()
        picture = grab(wid)
        if run_picture is not None and differing_bits(picture, run_picture) < STILL_BITS:
            run_length += 1
        else:
            run_start, run_picture, run_length = taken, picture, 1
        end, idle = cpu.work_end(since)
        # Still for two looks, the later one taken after the work ended.
        if idle and run_length >= 2 and taken > end:
            return max(end, run_start) - since, run_picture
    return None


def keys(*args):
    subprocess.run(["xdotool", *args], check=True)


PROGRAMS = {
    "ours": {"focus": [("key", "ctrl+f")], "go": ("key", "ctrl+l")},
    "peer": {"focus": [("key", "alt+t"), ("key", "alt+t")], "go": ("key", "Return")},
}


def measure(who, argv, env, work, pattern, shots):
    """One start of one program and one filter or search: the seconds until it was idle after
    the pattern was typed and after the filter or search began, or None (said why)."""
    proc, start = first_paint.launch(argv, env, work)
    cpu = None
    try:
        painted, wid = first_paint.wait_for_page(proc, start)
        if painted is None:
            print(f"  {who}: no page of text within {first_paint.TIMEOUT:.0f} s", file=sys.stderr)
            return None
        cpu = CpuWatch(proc.pid)
        keys("windowfocus", "--sync", wid)
        loaded = settle(proc, wid, cpu, time.monotonic())
        if loaded is None:
            print(f"  {who}: not idle after its first page", file=sys.stderr)
            return None
        for step in PROGRAMS[who]["focus"]:
            keys(*step)
            time.sleep(0.2)
        keys("type", "--delay", "20", pattern)
        typing = time.monotonic()
        typed = settle(proc, wid, cpu, typing)
        if typed is None or differing_bits(typed[1], loaded[1]) < STILL_BITS:
            print(f"  {who}: the pattern did not reach the search field", file=sys.stderr)
            return None
        if shots:
            subprocess.run(["import", "-window", wid, f"{shots}-typed.png"])
        since = time.monotonic()
        keys(*PROGRAMS[who]["go"])
        done = settle(proc, wid, cpu, since)
        if done is None:
            print(f"  {who}: no settled result within {TIMEOUT:.0f} s", file=sys.stderr)
            return None
        if differing_bits(done[1], typed[1]) < STILL_BITS:
            print(f"  {who}: the window did not change after the key", file=sys.stderr)
            return None
        if shots:
            subprocess.run(["import", "-window", wid, f"{shots}-result.png"])
        return typed[0], done[0]
    finally:
        if cpu:
            cpu.stop()
        first_paint.stop(proc)


def remove_segments(*parts):
    # The viewer makes its live logs (empty here) as it starts; they are ours to remove.
    for entry in os.listdir("/dev/shm"):
        if any(p in entry for p in parts):
            try:
                os.remove(os.path.join("/dev/shm", entry))
            except OSError:
                pass


def main():
    bench, viewer, work, name, dump = first_paint.setting_up("viewer-filter-", "fl")
    shots = os.environ.get("HVX_BENCH_SHOTS")
    # Ours on the file keeps a small live main log of its own beside it; ours on the live log
    # shows the log the dump was made from.
    file_env = first_paint.viewer_environment(os.path.join(work, "file"), name + "_small", 1000)
    live_env = first_paint.viewer_environment(os.path.join(work, "live"), name, 1000000)
    sources = (("file", "file view of the dump", [viewer, dump], file_env),
               ("live", "live 1000000 x 256 main log", [viewer], live_env))
    maker = first_paint.make_log(bench, name, dump)
    try:
        if maker.stdout.readline().strip() != "ready":
            print("viewer filter vs glogg search: the log could not be made")
            return 1
        cases = [(source, pattern) for _, source, _, _ in sources for pattern, _ in PATTERNS]
        times = {case: {"ours": [], "peer": []} for case in cases}
        typing = {who: [] for who in PROGRAMS}
        for r in range(ROUNDS):
            for tag, source, ours_argv, env in sources:
                for pattern, _ in PATTERNS:
                    for who, argv in (("ours", ours_argv), ("peer", ["glogg", dump])):
                        shot = os.path.join(shots, f"{who}-{tag}-{pattern}") if shots and r == 0 else None
                        taken = measure(who, argv, env, work, pattern, shot)
                        if taken is None:
                            print(f"viewer filter vs glogg search: {who} gave no result for \"{pattern}\" ({source})")
                            return 1
                        times[(source, pattern)][who].append(taken[1])
                        typing[who].append(taken[0])
        for source, pattern in cases:
            found = dict(PATTERNS)[pattern]
            ratios.report(f"viewer filter \"{pattern}\" ({found}), {source}, vs glogg search of the dump",
                          times[(source, pattern)]["ours"], times[(source, pattern)]["peer"], "1.0", unit="s")
        # Ours counts the matches as soon as typing stops; glogg waits for Return.
        print(f"  (after the last key of the pattern, ours is idle again in {statistics.median(typing['ours']) * 1e3:.0f} ms, "
              f"glogg in {statistics.median(typing['peer']) * 1e3:.0f} ms: medians over all runs)")
        return ratios.status()
    finally:
        maker.stdin.close()
        maker.wait()
        remove_segments(name + "_small", file_env["HVX_TEST_SEGMENT_SUFFIX"])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
