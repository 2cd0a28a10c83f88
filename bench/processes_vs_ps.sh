#!/usr/bin/env bash
# One process pass of the monitor against `ps -eo pid,pcpu,rss,comm`, side by side in one run over this
# machine's process table. Prints both wall times, the time per process and the ratio (goal: at most 1.0).
#   bench/processes_vs_ps.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bin="$build/bench/bench_processes"
[ -x "$bin" ] || { echo "build first: cmake --build $build --target bench_processes" >&2; exit 1; }
csv="$(mktemp)"
trap 'rm -f "$csv"' EXIT
"$bin" --benchmark_filter='^BM_(ProcessPass|ProcessPassCold|Ps)/' --benchmark_repetitions=5 \
       --benchmark_report_aggregates_only=true --benchmark_min_time=1 \
       --benchmark_format=csv >"$csv" 2>/dev/null
awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/\/real_time_median$|_median$/, "", name)
    wall[name] = $3; unit[name] = $5
    for (i = 1; i <= NF; i++) if (hdr[i] == "processes") procs[name] = $i
  }
  NR == 1 || /^name,/ { for (i = 1; i <= NF; i++) { hdr[i] = $i; gsub(/"/, "", hdr[i]) } }
  END {
    printf "%-22s %12s %10s %14s\n", "benchmark (median)", "wall", "processes", "us/process"
    split("BM_ProcessPass BM_ProcessPassCold BM_Ps", order, " ")
    for (k = 1; k <= 3; k++) { n = order[k]; if (n in wall)
      printf "%-22s %9.3f %-2s %10d %14.2f\n", n, wall[n], unit[n], procs[n], wall[n] * 1000 / procs[n] }
    if (("BM_ProcessPass" in wall) && ("BM_Ps" in wall)) {
      printf "ratio pass / ps (steady):  %.3f\n", wall["BM_ProcessPass"] / wall["BM_Ps"]
      printf "ratio pass / ps (first):   %.3f\n", wall["BM_ProcessPassCold"] / wall["BM_Ps"]
    }
  }' "$csv"
