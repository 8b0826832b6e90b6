#!/usr/bin/env python3
"""Two builds' benchmarks side by side, in one interleaved run.

  /usr/bin/python3 bench/compare_builds.py OLD/bin NEW/bin [--rounds N] [--bench NAME ...]
                                          [--filter REGEX] [--min-time SECONDS]

For every benchmark program that both folders hold (or the ones named with --bench),
the benchmarks of the same name in both are run round by round, old then new then old
..., each round one repetition of each; the best time of each side is kept, so a busy
moment hurts neither side more than the other. Prints one Markdown table: benchmark,
old best, new best, old/new (above 1: the new build is faster).

Run it from the project folder: the programs find their inputs relative to it.
"""
import argparse
import json
import os
import re
import subprocess
import sys


def names(program):
    out = subprocess.run([program, "--benchmark_list_tests"], check=True,
                         capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def run(program, wanted, min_time):
    pattern = "^(" + "|".join(re.escape(n) for n in wanted) + ")$"
    out = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_format=json",
                          "--benchmark_min_time=%g" % min_time],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[b["name"]] = b["real_time"] * scale
    return times


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--bench", action="append", help="program name (default: all in both)")
    p.add_argument("--filter", default="", help="only benchmarks whose name matches")
    p.add_argument("--min-time", type=float, default=0.5)
    a = p.parse_args()

    programs = a.bench or sorted(f for f in os.listdir(a.old)
                                 if f.endswith("_bench") and os.path.exists(os.path.join(a.new, f)))
    rows = []
    for prog in programs:
        old, new = os.path.join(a.old, prog), os.path.join(a.new, prog)
        common = [n for n in names(old) if n in set(names(new)) and re.search(a.filter, n)]
        if not common:
            print("%s: no benchmark of the same name in both builds" % prog, file=sys.stderr)
            continue
        best = {"old": {}, "new": {}}
        for r in range(a.rounds):
            for side, program in (("old", old), ("new", new)):
                for name, t in run(program, common, a.min_time).items():
                    best[side][name] = min(t, best[side].get(name, float("inf")))
            print("%s: round %d of %d" % (prog, r + 1, a.rounds), file=sys.stderr)
        for name in common:
            if name in best["old"] and name in best["new"]:
                rows.append((prog, name, best["old"][name], best["new"][name]))

    print("| program | benchmark | old (ms) | new (ms) | old/new |")
    print("|---|---|---:|---:|---:|")
    for prog, name, o, n in rows:
        print("| %s | %s | %.3f | %.3f | %.2f× |" % (prog, name, o, n, o / n))


if __name__ == "__main__":
    main()
