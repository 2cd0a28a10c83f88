#!/usr/bin/env bash
# Side by side over the same wall-clock window at a 1-second interval: the processor time of the metric
# engine (this machine's real sources, process samplers and sensor reader included) against btop
# (update_ms 1000, on a pseudo-terminal) and `top -b -d 1 -n N`. Each figure is utime + stime of the
# process plus its finished children (cutime + cstime: the tools it ran) from /proc/<pid>/stat, read
# at the start and at the end of the window (after WARMUP seconds, default 5), and at its end for the
# whole run.
#
# EXTRA=N starts N more idle user processes first (owned by "nobody" when run as root), as on a busy machine.
#
# Usage: [WARMUP=5] [EXTRA=0] bench/metrics_vs_peers.sh [seconds]   (default 60; needs build/bench/bench_metrics,
# btop, top, script from util-linux)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bench=build/bench/bench_metrics
. bench/lib/session.sh
install_hint="build first; apt-get install -y btop procps bsdutils" require_tools "$bench" btop top script

tck=$(getconf CLK_TCK)
scratch_session

# Processor ticks (user + system, own and of finished children) of a live process; empty once it is gone.
ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat" 2> /dev/null || true; }

# Extra idle processes of an ordinary user, for the whole run.
for _ in $(seq "${EXTRA:-0}"); do
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups sleep 100000 & else sleep 100000 & fi
  pids+=("$!")
done

# btop reads its interval from its configuration; its keyboard is a pipe that stays open and silent.
mkdir -p "$work/config/btop"
printf 'update_ms = 1000\nshown_boxes = "cpu mem net proc"\n' > "$work/config/btop/btop.conf"
mkfifo "$work/keys"
XDG_CONFIG_HOME="$work/config" TERM=xterm-256color \
  script -qfc "stty cols 160 rows 50; exec btop" /dev/null < "$work/keys" > /dev/null 2>&1 &
script_pid=$!
pids+=("$script_pid")
exec 3> "$work/keys" # btop's keyboard: open and silent until this script ends

# Every tool runs from the start for the warm-up and the window; the window's figures leave out each
# tool's start-up (loading, first full reading), the whole-run figures include it.
warmup="${WARMUP:-5}"
total=$((warmup + seconds + 2))
DOVREK_ENGINE_SECONDS="$total" "$bench" --benchmark_filter=BM_EngineSideBySide \
  --benchmark_format=json > "$work/engine.json" 2> /dev/null &
engine_pid=$!
pids+=("$engine_pid")

top -b -d 1 -n "$total" > /dev/null &
top_pid=$!
pids+=("$top_pid")

btop_pid=""
for _ in $(seq 50); do
  btop_pid=$(pgrep -P "$script_pid" -x btop || true)
  [ -n "$btop_pid" ] && break
  sleep 0.1
done
pids+=("$btop_pid")
[ -n "$btop_pid" ] || { echo "btop did not start" >&2; exit 1; }

sleep "$warmup"
e0=$(ticks "$engine_pid") t0=$(ticks "$top_pid") b0=$(ticks "$btop_pid")
sleep "$seconds"
e1=$(ticks "$engine_pid") t1=$(ticks "$top_pid") b1=$(ticks "$btop_pid")
wait "$engine_pid" || true
engine_ms=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(round(d["benchmarks"][0]["engine_cpu_ms"],1))' "$work/engine.json" 2> /dev/null || echo "?")

ms() { echo $(( $1 * 1000 / tck )); }
pct() { awk -v t="$1" -v s="$2" -v k="$tck" 'BEGIN{printf "%.3f", 100*t/k/s}'; }
printf '%-30s %16s %16s %18s\n' "at a 1 s interval" "window cpu ms" "% of one core" "whole run cpu ms"
for row in "metric engine (process):$e0:$e1" "btop:$b0:$b1" "top -b -d 1:$t0:$t1"; do
  IFS=: read -r name a b <<< "$row"
  printf '%-30s %16s %16s %18s\n' "$name" "$(ms $((b - a)))" "$(pct $((b - a)) "$seconds")" "$(ms "$b")"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); extra idle processes: ${EXTRA:-0}"
echo "window: ${seconds} s after ${warmup} s of warm-up; engine's own measure over its whole run of ${total} s (getrusage around it): ${engine_ms} ms"
awk -v e=$((e1 - e0)) -v b=$((b1 - b0)) 'BEGIN{ if (b > 0) printf "engine / btop over the window = %.3f (goal <= 0.25)\n", e/b }'
awk -v e="$e1" -v b="$b1" 'BEGIN{ if (b > 0) printf "engine / btop over the whole runs = %.3f\n", e/b }'
