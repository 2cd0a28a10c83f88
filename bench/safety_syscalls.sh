#!/usr/bin/env bash
# Counts the system calls of realpath(), the canonical path and the path-safety gate per call, on an
# existing and on a missing path, by running the fixed-iteration benchmarks of bench_safety under strace.
# Usage: bench/safety_syscalls.sh [build/bench/bench_safety]
set -euo pipefail
. "$(dirname "$0")/lib/measure.sh"
bench="${1:-build/bench/bench_safety}"
need_binary "$bench" bench_safety
install_hint="apt-get install -y strace" require_tools strace
iterations=10000
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

count() { # filter → "total syscalls; per-call breakdown"
  strace -f -c -o "$out" "$bench" --benchmark_filter="$1" >/dev/null 2>&1
  # The summary's last line is the total; the rows above name each call.
  awk -v n="$iterations" '
    /^------/ { next }
    $NF == "total" { total = $4; next }
    $1 ~ /^[0-9.]+$/ && $4 / n >= 0.5 { detail = detail sprintf(" %s=%.1f", $NF, $4 / n) }
    END { printf "%8.2f per call  (%s )\n", total / n, detail }' "$out"
}

printf "%-40s %s\n" "benchmark ($iterations calls each)" "system calls"
for path in 0 1; do
  label=$([ "$path" = 0 ] && echo existing || echo missing)
  for b in Realpath CanonicalPath Evaluate EvaluateWithUserList; do
    printf "%-40s " "$b ($label path)"
    count "^Fixed/$b/missing:$path/iterations:$iterations\$"
  done
done
