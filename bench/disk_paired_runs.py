#!/usr/bin/env python3
"""Runs several commands in alternating rounds and compares each with a reference command.

  disk_paired_runs.py [--runs N] [--warmup N] [--cold] [--reference NAME] NAME=COMMAND...

Every round runs each command once, in an order that turns by one place from round to round, so a
change in the machine's load falls on every command alike. Each run is measured by GNU time (wall
time, user and system processor time, peak resident set).
With --cold the page cache is dropped before every run (needs root). Prints, per command, the median
wall time, processor time (user + system) and peak resident set, with the ratios to the reference
both of the medians and as the median of the ratios of runs in the same round, and the load averages
before and after.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def measure(command):
    # GNU time runs the command from a small process of its own, so the peak resident set it reports is
    # the command's (a child of this interpreter would start out with the interpreter's pages).
    with tempfile.NamedTemporaryFile("r") as out, open(os.devnull, "wb") as null:
        status = subprocess.run(["/usr/bin/time", "-o", out.name, "-f", "%e %U %S %M"] + shlex.split(command),
                                stdout=null, stderr=null).returncode
        if status != 0:
            sys.exit("failed: %s" % command)
        wall, user, system, rss = (float(v) for v in out.read().split()[-4:])
    return {"wall": wall, "user": user, "sys": system, "cpu": user + system, "rss": rss / 1024.0}


def ratio(a, b):
    return a / b if b > 0 else float("nan")


def loads():
    return "%.2f %.2f %.2f" % os.getloadavg()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--reference", default="jdupes")
    parser.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    names, commands = [], {}
    for spec in args.commands:
        name, _, command = spec.partition("=")
        names.append(name)
        commands[name] = command
    if args.reference not in commands:
        sys.exit("no command named %s" % args.reference)

    print("load averages before: %s (cores: %d)" % (loads(), os.cpu_count()))
    for _ in range(args.warmup if not args.cold else 0):
        for name in names:
            measure(commands[name])
    runs = {name: [] for name in names}
    for r in range(args.runs):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            if args.cold:
                drop_caches()
            runs[name].append(measure(commands[name]))
    print("load averages after:  %s" % loads())

    ref = args.reference

    def median(name, key):
        return statistics.median(run[key] for run in runs[name])

    print("%-10s %8s %8s %8s %8s %9s | %-27s | %-20s" % (
        "command", "wall s", "cpu s", "user s", "sys s", "peak MiB",
        "medians / %s: wall cpu rss" % ref, "paired: wall cpu"))
    for name in names:
        ratios = [ratio(median(name, k), median(ref, k)) for k in ("wall", "cpu", "rss")]
        paired = [statistics.median(ratio(a[k], b[k]) for a, b in zip(runs[name], runs[ref]))
                  for k in ("wall", "cpu")]
        print("%-10s %8.3f %8.3f %8.3f %8.3f %9.1f | %15.2f %5.2f %5.2f | %13.2f %5.2f" % (
            name, median(name, "wall"), median(name, "cpu"), median(name, "user"), median(name, "sys"),
            median(name, "rss"), *ratios, *paired))
    return 0


if __name__ == "__main__":
    sys.exit(main())
