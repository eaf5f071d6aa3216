#!/usr/bin/env python3
"""Prints comparisons from one Google Benchmark JSON run.

usage: ratios.py RESULTS.json "NAME|OURS|PEER|GOAL" ...
OURS and PEER are benchmark names (as in the JSON "name" field); the ratio is
ours / peer of the real time per iteration, and the line reads
NAME: ours X, peer Y, ratio R (goal <= G)
"""
import json
import sys

UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def fmt(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    with open(sys.argv[1]) as f:
        runs = json.load(f)["benchmarks"]
    times = {}
    for r in runs:
        if r.get("run_type", "iteration") != "iteration":
            continue
        times[r["name"]] = r["real_time"] * UNIT[r.get("time_unit", "ns")]
    ok = True
    for comparison in sys.argv[2:]:
        name, ours, peer, goal = comparison.split("|")
        if ours not in times or peer not in times:
            print(f"{name}: missing result ({ours} or {peer})")
            ok = False
            continue
        ratio = times[ours] / times[peer]
        print(f"{name}: ours {fmt(times[ours])}, peer {fmt(times[peer])}, ratio {ratio:.2f} (goal <= {goal})")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
