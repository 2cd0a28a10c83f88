#!/usr/bin/env python3
"""Runs programs side by side in alternating rounds and compares each with ours.

  paired_runs.py --measure MEASURE_RUN [--runs N] [--warmup N] [--cold] [--ours NAME] [--json FILE]
                 NAME=COMMAND...

Every round runs each command once, in an order that turns by one place from round to round (with two
commands: A B, B A, A B, ...), so a change in the machine's load falls on every command alike; no command
runs all its runs in a row. Every run is measured the same way, by the measure_run wrapper: the wall time,
the user and system processor time and the peak resident set from the program's own resource usage
(wait4). A COMMAND is split like a shell word list and run without a shell; write `sh -c '...'` for one
that needs a shell (and that shell's own cost is then counted). Standard output goes to /dev/null.

Prints the load average before and after, every round (each program's figures and ours over them in that
round), then per program the medians over the rounds and the median of the per-round ratios ours / this.
With --cold the page cache is dropped before every run (needs root); warm-up rounds are then left out.
With --json the runs are written to FILE as well.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def measure(wrapper, name, argv):
    with tempfile.NamedTemporaryFile("r", prefix="paired-run-") as out:
        subprocess.run([wrapper, "-o", out.name, "-q", "--"] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        fields = dict(kv.split("=", 1) for kv in out.read().split())
    if not fields or fields.get("status") != "0":
        sys.exit("%s failed (status %s): %s" % (name, fields.get("status", "?"), shlex.join(argv)))
    return {"wall": float(fields["wall"]), "user": float(fields["user"]), "sys": float(fields["sys"]),
            "cpu": float(fields["cpu"]), "rss": int(fields["maxrss_kib"]) / 1024.0}


def ratio(a, b):
    return a / b if b > 0 else float("nan")


def median_of(values):
    values = [v for v in values if v == v]  # NaN (a zero denominator) has no place in a median
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--measure", required=True, help="the measure_run wrapper")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--ours", default="dovrek")
    parser.add_argument("--json")
    parser.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    names, commands = [], {}
    for spec in args.commands:
        name, _, command = spec.partition("=")
        names.append(name)
        commands[name] = shlex.split(command)
    if args.ours not in commands:
        sys.exit("no command named %s" % args.ours)
    if not os.access(args.measure, os.X_OK):
        sys.exit("missing %s: build it first (cmake --build BUILD --target measure_run)" % args.measure)
    ours = args.ours
    width = max(10, max(len(n) for n in names))

    print("load average before: %s (%d cores)" % (load_average(), os.cpu_count()))
    for name in names:
        print("  %-*s %s" % (width, name, shlex.join(commands[name])))
    for _ in range(0 if args.cold else args.warmup):
        for name in names:
            measure(args.measure, name, commands[name])
    runs = {name: [] for name in names}
    columns = "%-*s %10s %10s %10s %10s %9s | %6s %6s %6s"
    row = "%-*s %10.1f %10.1f %10.1f %10.1f %9.1f | %6s %6s %6s"

    def ratios(pairs):
        return ["%.2f" % median_of(ratio(a[k], b[k]) for a, b in pairs) for k in ("wall", "cpu", "rss")]

    print("every round (the last three columns: %s / this program, in that round):" % ours)
    print("round  " + columns % (width, "program", "wall ms", "cpu ms", "user ms", "sys ms", "peak MiB", "wall", "cpu",
                                 "peak"))
    for r in range(args.runs):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            if args.cold:
                drop_caches()
            runs[name].append(measure(args.measure, name, commands[name]))
        for name in order:
            b = runs[name][-1]
            cells = ["", "", ""] if name == ours else ratios([(runs[ours][-1], b)])
            print(("%5d  " % (r + 1) + row % (width, name, 1000 * b["wall"], 1000 * b["cpu"], 1000 * b["user"],
                                               1000 * b["sys"], b["rss"], *cells)).rstrip(" |"))
    print("load average after:  %s" % load_average())

    def median(name, key):
        return statistics.median(run[key] for run in runs[name])

    print("median of %d round(s)%s (the last three columns: the median of the per-round ratios %s / this):" % (
        args.runs, ", page cache dropped before every run" if args.cold else "", ours))
    print("       " + columns % (width, "program", "wall ms", "cpu ms", "user ms", "sys ms", "peak MiB", "wall", "cpu",
                                 "peak"))
    for name in names:
        cells = ["", "", ""] if name == ours else ratios(list(zip(runs[ours], runs[name])))
        print(("       " + row % (width, name, 1000 * median(name, "wall"), 1000 * median(name, "cpu"),
                                  1000 * median(name, "user"), 1000 * median(name, "sys"), median(name, "rss"),
                                  *cells)).rstrip(" |"))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"commands": {n: commands[n] for n in names}, "runs": runs}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
