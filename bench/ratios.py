#!/usr/bin/env python3
"""Compares ours with its peer from measurements taken in one run, alternating the two.

Every comparison prints one line:
    NAME: ours X, peer Y, ratio R [MIN–MAX] (goal <= G)
X and Y are the medians of each side, R is the median of the per-round ratios ours / peer and
MIN–MAX their spread. A goal written ">=G" compares rates instead: X and Y are then per
second and R is ours' rate over the peer's (peer time / ours time), printed "(goal >= G)".
No line ever rests on a single pair of runs.

Usage from a compare script:

  1. Google Benchmark, run with --benchmark_repetitions=N (N >= 5) and
     --benchmark_enable_random_interleaving=true --benchmark_out=RUN.json:
         ratios.py gbench RUN.json "NAME|OURS|PEER|GOAL" ...
     OURS and PEER are benchmark run names as in the JSON ("BM_X/1000/real_time"). Repetition
     i of ours is paired with repetition i of the peer. A benchmark that sets items processed
     is timed per item (1 / items_per_second, all threads together), else by its real time.
     (The older form "ratios.py RUN.json ..." is the same.) Several RUN.json files may be
     given before the comparisons; each line then comes from the run where it was steadiest.
     Or let ratios.py run the benchmark program itself:
         ratios.py gbench-run "COMMAND" "NAME|OURS|PEER|GOAL" ...
     COMMAND (through /bin/sh -c) gets --benchmark_out=FILE --benchmark_out_format=json
     appended; when a line is unsteady (see below), the program runs once more and each line
     is taken from the steadier of the two runs.

  2. Whole programs, alternated A B A B ... over ROUNDS rounds after one untimed warm-up pair:
         ratios.py commands NAME GOAL ROUNDS OURS_COMMAND PEER_COMMAND [PREPARE_COMMAND]
     The commands run through bash -o pipefail -c with standard output thrown away; PREPARE_COMMAND,
     when given, runs untimed before every timed run (to remove the file the last one wrote).
     A command that fails stops the script with its status.

  From Python (bench/<area>/*.py): sys.path.insert(0, BENCH_DIR); import ratios; then
  ratios.report(name, ours_times, peer_times, goal) with paired lists of seconds or
  nanoseconds (same unit: "s" or "ns", argument unit=), or ratios.alternate(...) as in 2.

A goal of "n/a" (or ">=n/a") prints the figure without one. A median that misses its goal is marked "MISSED" and the exit status is 1, as it is when a
result is missing. A spread (max/min of the per-round ratios) of 1.3 or more makes the line
"unsteady"; whole programs (form 2) are then measured again, up to three runs in all, and the
steadiest run is reported. Python users call ratios.status() for the exit status.
"""
import json
import statistics
import subprocess
import sys
import tempfile
import time

UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
STEADY_SPREAD = 1.3
_missed = []


def status():
    """1 when any line so far missed its goal or lacked a result, else 0."""
    return 1 if _missed else 0


def spread(ratios):
    low = min(ratios)
    return max(ratios) / low if low > 0 else float("inf")


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_rate(per_second):
    for unit, scale in (("G/s", 1e9), ("M/s", 1e6), ("k/s", 1e3)):
        if per_second >= scale:
            return f"{per_second / scale:.3g} {unit}"
    return f"{per_second:.3g} /s"


def fmt_bytes(n):
    return f"{n / 1e6:.3g} MB"


def report(name, ours, peer, goal, unit="ns"):
    """Prints the line for paired measurements ours[i], peer[i] (times in unit, or sizes in
    bytes with unit="B", where smaller is better too)."""
    pairs = list(zip(ours, peer))
    if len(pairs) < 2:
        print(f"{name}: too few rounds ({len(pairs)})")
        _missed.append(name)
        return False
    scale = UNIT.get(unit, 1.0)
    goal = goal.strip()
    if unit == "B":
        ratios = [o / p for o, p in pairs]
        x, y = fmt_bytes(statistics.median(ours)), fmt_bytes(statistics.median(peer))
        shown = "<= " + goal.removeprefix("<=").strip()
    elif goal.startswith(">="):
        ratios = [p / o for o, p in pairs]
        x = fmt_rate(1e9 / (statistics.median(ours) * scale))
        y = fmt_rate(1e9 / (statistics.median(peer) * scale))
        shown = ">= " + goal[2:].strip()
    else:
        ratios = [o / p for o, p in pairs]
        x = fmt_time(statistics.median(ours) * scale)
        y = fmt_time(statistics.median(peer) * scale)
        shown = "<= " + goal.removeprefix("<=").strip()
    r = statistics.median(ratios)
    informative = shown[3:].strip() == "n/a"  # a figure shown for its own sake, no goal to meet
    limit = 0.0 if informative else float(shown[3:])
    met = informative or (r >= limit if shown.startswith(">=") else r <= limit)
    if informative:
        shown = "none"
    notes = ("" if met else " MISSED") + (" unsteady" if spread(ratios) >= STEADY_SPREAD else "")
    print(f"{name}: ours {x}, peer {y}, ratio {r:.2f} [{min(ratios):.2f}–{max(ratios):.2f}] (goal {shown}){notes}",
          flush=True)
    if not met:
        _missed.append(name)
    return met


def gbench_times(path):
    """Per benchmark name, its repetitions' times in ns keyed by repetition index."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    times = {}
    for r in runs:
        if r.get("run_type", "iteration") != "iteration":
            continue
        if "items_per_second" in r and r["items_per_second"] > 0:
            ns = 1e9 / r["items_per_second"]
        else:
            ns = r["real_time"] * UNIT[r.get("time_unit", "ns")]
        name = r.get("run_name", r["name"])
        times.setdefault(name, {})[r.get("repetition_index", len(times.get(name, {})))] = ns
    return times


def gbench_pairs(times, ours, peer):
    """The paired repetitions of ours and its peer in one run, or None when either is missing."""
    if ours not in times or peer not in times:
        return None
    common = sorted(set(times[ours]) & set(times[peer]))
    return [times[ours][i] for i in common], [times[peer][i] for i in common]


def steadiness(pairs):
    """The spread of a pair of measurement lists (max/min of their ratios; inf with too few)."""
    ours, peer = pairs
    return spread([o / p for o, p in zip(ours, peer)]) if len(ours) >= 2 else float("inf")


def gbench(paths, comparisons):
    """Prints every comparison from the run (of paths) in which it was steadiest."""
    if isinstance(paths, str):
        paths = [paths]
    runs = [gbench_times(p) for p in paths]
    ok = True
    for comparison in comparisons:
        name, ours, peer, goal = comparison.split("|")
        found = [pairs for pairs in (gbench_pairs(times, ours, peer) for times in runs) if pairs]
        if not found:
            print(f"{name}: missing result ({ours} or {peer})")
            _missed.append(name)
            ok = False
            continue
        ok &= report(name, *min(found, key=steadiness), goal)
    return ok


def unsteady(path, comparisons):
    """The names of the comparisons whose spread in the run at path is 1.3 or more."""
    times = gbench_times(path)
    names = []
    for comparison in comparisons:
        name, ours, peer, _ = comparison.split("|")
        pairs = gbench_pairs(times, ours, peer)
        if pairs and steadiness(pairs) >= STEADY_SPREAD:
            names.append(name)
    return names


def gbench_run(command, comparisons, work):
    """Runs the benchmark program (a shell command) into work/run1.json, once more into
    work/run2.json when a line is unsteady, and prints every line from its steadier run.
    Gives the exit status: the program's own when it fails, else status()."""
    paths = []
    for attempt in (1, 2):
        path = f"{work}/run{attempt}.json"
        run = subprocess.run(f"{command} --benchmark_out={path} --benchmark_out_format=json", shell=True,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.stdout.write(run.stdout)
            print(f"benchmark failed with status {run.returncode}: {command}", file=sys.stderr)
            return run.returncode
        paths.append(path)
        shaky = unsteady(path, comparisons)
        if not shaky:
            break
        if attempt == 1:
            print(f"({len(shaky)} of {len(comparisons)} lines unsteady; running the benchmarks once more)", flush=True)
    gbench(paths, comparisons)
    return status()


def shell(command):
    """Runs a command line through bash with pipefail, so a program that fails inside a pipe
    fails the run; its standard output is thrown away."""
    subprocess.run(["bash", "-o", "pipefail", "-c", command], check=True, stdout=subprocess.DEVNULL)


def timed(command, prepare):
    if prepare:
        shell(prepare)
    start = time.perf_counter()
    shell(command)
    return time.perf_counter() - start


def alternate(name, goal, rounds, ours, peer, prepare=None):
    """Times the two shell commands A B A B ... and prints the line; returns the timings.
    An unsteady run (spread of 1.3 or more) is repeated, three runs at most; the steadiest counts."""
    best = None
    for _ in range(3):
        timed(ours, prepare)
        timed(peer, prepare)
        ours_times, peer_times = [], []
        for _ in range(rounds):
            ours_times.append(timed(ours, prepare))
            peer_times.append(timed(peer, prepare))
        steadiness = spread([o / p for o, p in zip(ours_times, peer_times)])
        if best is None or steadiness < best[0]:
            best = (steadiness, ours_times, peer_times)
        if steadiness < STEADY_SPREAD:
            break
    _, ours_times, peer_times = best
    report(name, ours_times, peer_times, goal, unit="s")
    return ours_times, peer_times


def main(argv):
    if len(argv) >= 2 and argv[1] == "commands":
        if len(argv) not in (7, 8):
            print(__doc__, file=sys.stderr)
            return 2
        name, goal, rounds, ours, peer = argv[2:7]
        try:
            alternate(name, goal, int(rounds), ours, peer, argv[7] if len(argv) == 8 else None)
        except subprocess.CalledProcessError as e:
            print(f"{name}: command failed with status {e.returncode}: {e.cmd}", file=sys.stderr)
            return e.returncode or 1
        return status()
    if len(argv) >= 3 and argv[1] == "gbench-run":
        with tempfile.TemporaryDirectory(prefix="hvxbench-") as work:
            return gbench_run(argv[2], argv[3:], work)
    args = argv[2:] if len(argv) >= 2 and argv[1] == "gbench" else argv[1:]
    paths = [a for a in args if "|" not in a]
    if not paths:
        print(__doc__, file=sys.stderr)
        return 2
    gbench(paths, [a for a in args if "|" in a])
    return status()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
