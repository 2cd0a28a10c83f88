#!/usr/bin/env bash
# One process pass of the monitor against `ps -eo pid,pcpu,rss,comm` and against the floor (a minimal
# sampler that keeps every process's stat and status open and reads each with one pread), side by side in
# one run over this machine's process table; also the same pass over a table that opens and closes every
# file on every read (BM_ProcessPassReopen) (repetitions interleaved at random, so that a change of load
# on a shared machine falls on all of them alike). Prints the wall and processor times (of this process;
# for ps the time of starting and reading it), the time per process and the ratios of the medians (goals:
# pass / ps at most 1.0, pass / floor at most 1.3).
#
# PROCESSES=N first starts idle `sleep` processes until the machine has about N (stopped at the end).
#   [PROCESSES=1100] bench/processes_vs_ps.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bin="$build/bench/bench_processes"
[ -x "$bin" ] || { echo "build first: cmake --build $build --target bench_processes" >&2; exit 1; }
. bench/lib/session.sh
scratch_session
[ -n "${PROCESSES:-}" ] && fill_processes "$PROCESSES"
csv="$work/results.csv"
"$bin" --benchmark_filter='^BM_(ProcessPass|ProcessPassReopen|ProcessPassCold|KeepOpenFloor|Ps)/' --benchmark_repetitions=9 \
       --benchmark_enable_random_interleaving=true \
       --benchmark_report_aggregates_only=true --benchmark_min_time=1 \
       --benchmark_format=csv >"$csv" 2>/dev/null
awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/\/real_time_median$|_median$/, "", name)
    wall[name] = $3; cpu[name] = $4; unit[name] = $5
    for (i = 1; i <= NF; i++) if (hdr[i] == "processes") procs[name] = $i
  }
  NR == 1 || /^name,/ { for (i = 1; i <= NF; i++) { hdr[i] = $i; gsub(/"/, "", hdr[i]) } }
  END {
    printf "%-22s %12s %12s %10s %14s\n", "benchmark (median)", "wall", "cpu", "processes", "wall us/process"
    split("BM_ProcessPass BM_ProcessPassReopen BM_ProcessPassCold BM_KeepOpenFloor BM_Ps", order, " ")
    for (k = 1; k <= 5; k++) { n = order[k]; if (n in wall)
      printf "%-22s %9.3f %-2s %9.3f %-2s %10d %14.2f\n", n, wall[n], unit[n], cpu[n], unit[n], procs[n], wall[n] * 1000 / procs[n] }
    if (("BM_ProcessPass" in wall) && ("BM_Ps" in wall)) {
      printf "ratio pass / ps (steady, wall):     %.3f\n", wall["BM_ProcessPass"] / wall["BM_Ps"]
      printf "ratio pass / ps (first, wall):      %.3f\n", wall["BM_ProcessPassCold"] / wall["BM_Ps"]
    }
    if (("BM_ProcessPass" in wall) && ("BM_KeepOpenFloor" in wall)) {
      printf "ratio pass / floor (steady, wall):  %.3f (goal <= 1.3)\n", wall["BM_ProcessPass"] / wall["BM_KeepOpenFloor"]
      printf "ratio pass / floor (steady, cpu):   %.3f (goal <= 1.3)\n", cpu["BM_ProcessPass"] / cpu["BM_KeepOpenFloor"]
    }
    if (("BM_ProcessPassReopen" in wall) && ("BM_KeepOpenFloor" in wall))
      printf "ratio reopening pass / floor (wall): %.3f\n", wall["BM_ProcessPassReopen"] / wall["BM_KeepOpenFloor"]
  }' "$csv"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
