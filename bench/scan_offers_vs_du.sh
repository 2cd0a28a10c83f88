#!/usr/bin/env bash
# What one full scan offers on a home (the real one by default: nothing is removed), per rule: the number of
# items and their size as the scan measured it, next to `du -s --apparent-size` over the same paths.
#
# Usage: bench/scan_offers_vs_du.sh [build/bench/bench_cleaning] [home]
set -euo pipefail
. "$(dirname "$0")/lib/measure.sh"
bench="${1:-build/bench/bench_cleaning}"
need_binary "$bench" bench_cleaning
bench="$(realpath "$bench")"
home="${2:-$HOME}"
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
NERUL_BENCH_CACHE_HOME="$home" NERUL_BENCH_REPORT="$report" "$bench" --benchmark_filter='^FullScanOnce' \
  >/dev/null 2>&1
python3 - "$report" <<'PY'
import collections, subprocess, sys
rules = collections.OrderedDict()
for line in open(sys.argv[1]):
    rule, size, path = line.rstrip("\n").split("\t", 2)
    rules.setdefault(rule, []).append((int(size), path))
print(f"{'rule':<20}{'items':>7}{'scan':>14}{'du -s':>14}")
total_scan = total_du = 0
for rule, items in rules.items():
    scan = sum(s for s, _ in items)
    du = subprocess.run(["du", "-s", "-b", "-c", "--apparent-size", *[p for _, p in items]],
                        capture_output=True, text=True).stdout.strip().splitlines()[-1].split()[0]
    total_scan += scan
    total_du += int(du)
    print(f"{rule:<20}{len(items):>7}{scan:>14,}{int(du):>14,}")
print(f"{'total':<20}{sum(len(i) for i in rules.values()):>7}{total_scan:>14,}{total_du:>14,}")
PY
