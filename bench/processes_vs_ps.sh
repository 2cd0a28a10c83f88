#!/usr/bin/env bash
# The monitor's process pass against `ps -eo pid,pcpu,rss,comm` over this machine's process table.
#
# 1. Side by side, every program measured the same way from outside (bench/lib: wall, user + system time
#    and peak resident set from the program's own resource usage), in RUNS alternating rounds:
#      ps                        ps -eo pid,pcpu,rss,comm
#      dovrek, 1 pass            build/bench/dovrek_processes 1: a process that makes the monitor's
#                                samplers, runs one pass (a first pass) and prints the table as ps does
#      dovrek, 11 passes         the same with 11 passes back to back
#    Each round also gives a steady pass, (11 passes - 1 pass) / 10, and its ratio to ps of that round;
#    printed: every round, then the medians and the median of the per-round ratios (goal: a steady pass
#    at most as costly as ps).
# 2. Within one process (build/bench/bench_processes; repetitions interleaved at random): the steady pass
#    against the floor (a minimal sampler that keeps every process's stat and status open and reads each
#    with one pread; goal: pass / floor at most 1.3) and against a pass that opens and closes every file
#    on every read.
#
# PROCESSES=N first starts idle `sleep` processes until the machine has about N (stopped at the end).
#   [PROCESSES=1100] [RUNS=15] bench/processes_vs_ps.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${RUNS:-15}"
. bench/lib/session.sh
require_tools ps python3
use_measure_run "$build"
need_binary "$build/bench/dovrek_processes" dovrek_processes
need_binary "$build/bench/bench_processes" bench_processes
scratch_session
[ -n "${PROCESSES:-}" ] && fill_processes "$PROCESSES"
echo "processes on the machine: $(process_count); ps lists $(($(ps -eo pid,pcpu,rss,comm | wc -l) - 1)), the pass" \
  "$(($("$build/bench/dovrek_processes" | wc -l) - 1))"

echo "== 1. from outside, $runs alternating rounds =="
tool=$(printf %q "$build/bench/dovrek_processes")
paired_runs --runs "$runs" --ours "dovrek, 1 pass" --json "$work/runs.json" \
  "ps=ps -eo pid,pcpu,rss,comm" "dovrek, 1 pass=$tool 1" "dovrek, 11 passes=$tool 11"
python3 - "$work/runs.json" << 'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["runs"]
ps, one, eleven = runs["ps"], runs["dovrek, 1 pass"], runs["dovrek, 11 passes"]
print("steady pass, (11 passes - 1 pass) / 10, per round:")
print("%5s %12s %12s %12s %12s %14s %14s" % ("round", "pass wall ms", "pass cpu ms", "ps wall ms", "ps cpu ms",
                                          "pass / ps wall", "pass / ps cpu"))
walls, cpus = [], []
for r, (p, a, b) in enumerate(zip(ps, one, eleven), 1):
    w, c = (b["wall"] - a["wall"]) / 10, (b["cpu"] - a["cpu"]) / 10
    walls.append(w / p["wall"])
    cpus.append(c / p["cpu"] if p["cpu"] > 0 else float("nan"))
    print("%5d %12.2f %12.2f %12.2f %12.2f %14.3f %14.3f" % (r, 1000 * w, 1000 * c, 1000 * p["wall"], 1000 * p["cpu"],
                                                           walls[-1], cpus[-1]))
cpus = [c for c in cpus if c == c]
print("steady pass / ps, median of the per-round ratios: wall %.3f, cpu %s (goal: at most 1.0)" % (
    statistics.median(walls), "%.3f" % statistics.median(cpus) if cpus else "-"))
PY

echo "== 2. within one process (bench_processes, medians of 9 repetitions) =="
csv="$work/results.csv"
"$build/bench/bench_processes" --benchmark_filter='^BM_(ProcessPass|ProcessPassReopen|ProcessPassCold|KeepOpenFloor)/' \
  --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=1 \
  --benchmark_format=csv > "$csv" 2> /dev/null
awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/\/real_time_median$|_median$/, "", name)
    wall[name] = $3; cpu[name] = $4; unit[name] = $5
    for (i = 1; i <= NF; i++) if (hdr[i] == "processes") procs[name] = $i
  }
  NR == 1 || /^name,/ { for (i = 1; i <= NF; i++) { hdr[i] = $i; gsub(/"/, "", hdr[i]) } }
  END {
    printf "%-22s %12s %12s %10s %14s\n", "benchmark (median)", "wall", "cpu", "processes", "wall us/process"
    split("BM_ProcessPass BM_ProcessPassReopen BM_ProcessPassCold BM_KeepOpenFloor", order, " ")
    for (k = 1; k <= 4; k++) { n = order[k]; if (n in wall)
      printf "%-22s %9.3f %-2s %9.3f %-2s %10d %14.2f\n", n, wall[n], unit[n], cpu[n], unit[n], procs[n], wall[n] * 1000 / procs[n] }
    if (("BM_ProcessPass" in wall) && ("BM_KeepOpenFloor" in wall)) {
      printf "ratio pass / floor (steady, wall):  %.3f (goal <= 1.3)\n", wall["BM_ProcessPass"] / wall["BM_KeepOpenFloor"]
      printf "ratio pass / floor (steady, cpu):   %.3f (goal <= 1.3)\n", cpu["BM_ProcessPass"] / cpu["BM_KeepOpenFloor"]
    }
    if (("BM_ProcessPassReopen" in wall) && ("BM_KeepOpenFloor" in wall))
      printf "ratio reopening pass / floor (wall): %.3f\n", wall["BM_ProcessPassReopen"] / wall["BM_KeepOpenFloor"]
  }' "$csv"
echo "load average at the end: $(load_average)"
