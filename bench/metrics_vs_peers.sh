#!/usr/bin/env bash
# Side by side over the same wall-clock window at a 1-second interval: the processor time of the metric
# engine (this machine's real sources, process samplers and sensor reader included) against btop
# (update_ms 1000, on a pseudo-terminal) and `top -b -d 1 -n N`. Each figure is utime + stime of the
# process plus its finished children (cutime + cstime: the tools it ran) from /proc/<pid>/stat, read
# at the end of the window.
#
# Usage: bench/metrics_vs_peers.sh [seconds]   (default 60; needs build/bench/bench_metrics, btop, top,
# script from util-linux)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bench=build/bench/bench_metrics
for tool in "$bench" btop top script; do
  if ! command -v "$tool" > /dev/null 2>&1 && [ ! -x "$tool" ]; then
    echo "missing: $tool (build first; apt-get install -y btop procps bsdutils)" >&2
    exit 1
  fi
done

tck=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  exec 3>&- 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Processor ticks (user + system, own and of finished children) of a live process; empty once it is gone.
ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat" 2> /dev/null || true; }

# btop reads its interval from its configuration; its keyboard is a pipe that stays open and silent.
mkdir -p "$work/config/btop"
printf 'update_ms = 1000\nshown_boxes = "cpu mem net proc"\n' > "$work/config/btop/btop.conf"
mkfifo "$work/keys"
XDG_CONFIG_HOME="$work/config" TERM=xterm-256color \
  script -qfc "stty cols 160 rows 50; exec btop" /dev/null < "$work/keys" > /dev/null 2>&1 &
script_pid=$!
pids+=("$script_pid")
exec 3> "$work/keys" # btop's keyboard: open and silent until this script ends

DOVREK_ENGINE_SECONDS="$seconds" "$bench" --benchmark_filter=BM_EngineSideBySide \
  --benchmark_format=json > "$work/engine.json" 2> /dev/null &
engine_pid=$!
pids+=("$engine_pid")

top -b -d 1 -n "$seconds" > /dev/null &
top_pid=$!
pids+=("$top_pid")

btop_pid=""
for _ in $(seq 50); do
  btop_pid=$(pgrep -P "$script_pid" -x btop || true)
  [ -n "$btop_pid" ] && break
  sleep 0.1
done
pids+=("$btop_pid")

# Follow each process until the window closes, keeping its last reading.
engine_t=0 top_t=0 btop_t=0
for _ in $(seq $((seconds + 5))); do
  t=$(ticks "$engine_pid"); [ -n "$t" ] && engine_t=$t
  t=$(ticks "$top_pid"); [ -n "$t" ] && top_t=$t
  t=$(ticks "$btop_pid"); [ -n "$t" ] && btop_t=$t
  if ! kill -0 "$engine_pid" 2> /dev/null && ! kill -0 "$top_pid" 2> /dev/null; then break; fi
  sleep 1
done
wait "$engine_pid" || true
engine_ms=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(round(d["benchmarks"][0]["engine_cpu_ms"],1))' "$work/engine.json" 2> /dev/null || echo "?")

ms() { echo $(( $1 * 1000 / tck )); }
printf '%-34s %12s %14s\n' "over ${seconds} s at 1 s" "cpu ms" "% of one core"
for row in "metric engine (whole process):$engine_t" "btop:$btop_t" "top -b -d 1 -n $seconds:$top_t"; do
  name=${row%%:*}; t=${row##*:}
  printf '%-34s %12s %14s\n' "$name" "$(ms "$t")" "$(awk -v t="$t" -v s="$seconds" -v k="$tck" 'BEGIN{printf "%.3f", 100*t/k/s}')"
done
echo "engine's own measure (getrusage around the run): ${engine_ms} ms"
if [ "$btop_t" -gt 0 ]; then
  awk -v e="$engine_t" -v b="$btop_t" 'BEGIN{printf "engine / btop = %.3f (goal <= 0.25)\n", e/b}'
fi
