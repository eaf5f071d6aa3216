#!/usr/bin/env python3
"""bench/ratios.py run as the compare scripts run it, on small Google Benchmark outputs written
here: its exit status and the line it prints for each case."""
import json
import os
import subprocess
import sys
import tempfile

RATIOS = sys.argv[1]


def run_json(path, reps):
    """A Google Benchmark output of items per second: reps maps a name to its repetitions."""
    runs = [{"name": n, "run_name": n, "run_type": "iteration", "repetition_index": i, "items_per_second": r,
             "real_time": 1, "time_unit": "ns"} for n, rates in reps.items() for i, r in enumerate(rates)]
    with open(path, "w") as f:
        json.dump({"benchmarks": runs}, f)


def ratios(*args):
    return subprocess.run([sys.executable, RATIOS, *args], capture_output=True, text=True)


failures = []


def check(label, ok, detail):
    if not ok:
        failures.append(f"{label}: {detail}")


with tempfile.TemporaryDirectory() as work:
    steady = f"{work}/steady.json"
    run_json(steady, {"A": [10, 10, 10], "B": [5, 5, 5], "C": [20, 20, 20]})
    # (label, comparison, exit status, text the line must hold)
    cases = [
        ("a rate that meets its goal", "line|A|B|>=1.5", 0, "ratio 2.00 [2.00–2.00] (goal >= 1.5)"),
        ("a rate that misses its goal", "line|A|C|>=1.0", 1, "MISSED"),
        ("a time that misses its goal", "line|B|A|1.5", 1, "MISSED"),
        ("a line for reading only", "line|A|C|>=n/a", 0, "(goal none)"),
        ("a missing result", "line|A|Z|1.0", 1, "missing result"),
    ]
    for label, comparison, status, text in cases:
        r = ratios("gbench", steady, comparison)
        check(label, r.returncode == status and text in r.stdout, f"status {r.returncode}, printed {r.stdout!r}")

    # Of two runs, each line is taken from the one where it was steadier.
    shaky = f"{work}/shaky.json"
    run_json(shaky, {"A": [10, 30, 10], "B": [5, 5, 5]})
    r = ratios("gbench", shaky, steady, "line|A|B|>=1.0")
    check("the steadier of two runs", "[2.00–2.00]" in r.stdout and "unsteady" not in r.stdout, r.stdout)
    r = ratios("gbench", shaky, "line|A|B|>=1.0")
    check("an unsteady line is marked", "unsteady" in r.stdout, r.stdout)

    # gbench-run runs a program that writes its output where it is told, once more when unsteady.
    fake = f"{work}/fake_bench.py"
    with open(fake, "w") as f:
        f.write("import json, os, sys\n"
                "out = [a.split('=', 1)[1] for a in sys.argv if a.startswith('--benchmark_out=')][0]\n"
                f"counter = {work!r} + '/runs'\n"
                "n = len(open(counter).read()) if os.path.exists(counter) else 0\n"
                "open(counter, 'a').write('x')\n"
                f"src = {shaky!r} if n == 0 else {steady!r}\n"
                "open(out, 'w').write(open(src).read())\n")
    r = ratios("gbench-run", f"{sys.executable} {fake}", "line|A|B|>=1.0")
    check("gbench-run runs an unsteady benchmark once more",
          r.returncode == 0 and "once more" in r.stdout and "[2.00–2.00]" in r.stdout, r.stdout + r.stderr)
    r = ratios("gbench-run", "exit 3", "line|A|B|>=1.0")
    check("gbench-run passes on a failed benchmark", r.returncode == 3, f"status {r.returncode}")

    # Whole programs: a failure inside a pipe fails the comparison.
    r = ratios("commands", "pipe", "1.0", "2", "false | cat", "true")
    check("a failing program inside a pipe", r.returncode != 0 and "failed" in r.stderr, r.stderr)

if failures:
    print("\n".join(failures))
    sys.exit(1)
