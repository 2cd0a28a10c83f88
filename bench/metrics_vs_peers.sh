#!/usr/bin/env bash
# The metric engine followed as the System Monitor page follows it (every figure and the process table;
# build/bench/bench_metrics, BM_EngineSideBySide), the whole application with that page on screen
# (build/src/App/dovrek -page status -status.refreshIntervalSec 1, on a private X server with its own session
# bus and a throw-away home)
# and btop (update_ms 1000, on a pseudo-terminal), all at a 1-second interval, at about 120, 400 and 1,100
# processes on the machine: idle `sleep` processes are started to reach each count and stopped after it (a
# machine that already runs more is measured as it is; the table shows the count seen).
#
# Each figure is the processor time of the program over a fixed window after a warm-up: utime + stime of
# the process and its finished children (the tools it ran), from /proc/<pid>/stat at the window's start and
# end. The three run one at a time, in paired rounds whose order alternates (engine, application, btop,
# then btop, application, engine, …), so that a change of load on a shared machine falls on each alike;
# the table shows each program's median over the rounds and the median of the per-round ratios.
#
# Usage: [COUNTS="120 400 1100"] [ROUNDS=2] [WARMUP=6] [BUILD=build] bench/metrics_vs_peers.sh [window seconds]
#   (default 20; needs build/bench/bench_metrics, build/src/App/dovrek, btop, Xvfb, dbus-run-session, script)
set -euo pipefail
cd "$(dirname "$0")/.."
window="${1:-20}"
warmup="${WARMUP:-6}"
rounds="${ROUNDS:-2}"
counts="${COUNTS:-120 400 1100}"
bench=${BUILD:-build}/bench/bench_metrics
app=${BUILD:-build}/src/App/dovrek
. bench/lib/session.sh
need_binary "$bench" bench_metrics
need_binary "$app" dovrek
install_hint="apt-get install -y btop xvfb dbus bsdutils" require_tools btop Xvfb dbus-run-session script

tck=$(getconf CLK_TCK)
scratch_session

# Processor ticks (user + system, own and of finished children) of a live process; empty once it is gone.
ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat" 2> /dev/null || true; }

# The first child of $1 named $2, waited for up to 10 s; empty when it does not appear.
child_named() {
  local pid=""
  for _ in $(seq 100); do
    pid=$(pgrep -P "$1" -x "$2" || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  echo "$pid"
}

# Ticks of $1 over the window after the warm-up (and the application's longer start); sets $used and $seen
# (the processes on the machine at the window's start).
window_of() {
  sleep "$2"
  seen=$(process_count)
  local a b
  a=$(ticks "$1")
  sleep "$window"
  b=$(ticks "$1")
  [ -n "$a" ] && [ -n "$b" ] || { echo "the measured program ended early" >&2; exit 1; }
  used=$((b - a))
}

# One private X server for the application, for the whole run.
exec 4> "$work/display"
Xvfb -displayfd 4 -nolisten tcp -screen 0 1280x900x24 > /dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"

mkdir -p "$work/config/btop"
printf 'update_ms = 1000\nshown_boxes = "cpu mem net proc"\n' > "$work/config/btop/btop.conf"

run_engine() {
  DOVREK_ENGINE_SECONDS=$((warmup + window + 2)) "$bench" --benchmark_filter=BM_EngineSideBySide \
    --benchmark_format=json > "$work/engine.json" 2> /dev/null &
  local pid=$!
  window_of "$pid" "$warmup"
  wait "$pid" || true
  engine_processes=$(python3 -c 'import json,sys; print(int(json.load(open(sys.argv[1]))["benchmarks"][0]["processes"]))' \
    "$work/engine.json" 2> /dev/null || echo "?")
}

run_app() {
  local home="$work/home" runner pid
  rm -rf "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 dbus-run-session -- "$app" -page status -status.refreshIntervalSec 1 > /dev/null 2>&1 &
  runner=$!
  pid=$(child_named "$runner" dovrek)
  [ -n "$pid" ] || { echo "dovrek did not start" >&2; exit 1; }
  window_of "$pid" $((warmup + 4))
  kill "$pid" 2> /dev/null || true
  wait "$runner" 2> /dev/null || true
}

run_btop() {
  local script_pid pid
  mkfifo "$work/keys"
  XDG_CONFIG_HOME="$work/config" TERM=xterm-256color \
    script -qfc "stty cols 160 rows 50; exec btop" /dev/null < "$work/keys" > /dev/null 2>&1 &
  script_pid=$!
  exec 3> "$work/keys" # btop's keyboard: open and silent while it runs
  pid=$(child_named "$script_pid" btop)
  [ -n "$pid" ] || { echo "btop did not start" >&2; exit 1; }
  window_of "$pid" "$warmup"
  kill "$pid" 2> /dev/null || true
  wait "$script_pid" 2> /dev/null || true
  exec 3>&-
  rm -f "$work/keys"
}

median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "?"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ms_per_s() { awk -v t="$1" -v k="$tck" -v s="$window" 'BEGIN{printf "%.2f", 1000 * t / k / s}'; }

results="$work/results"
: > "$results"
echo "load average before: $(load_average)"
for count in $counts; do
  fill_processes "$count"
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then order="engine app btop"; else order="btop app engine"; fi
    for tool in $order; do
      "run_$tool"
      echo "$count $round $tool $(ms_per_s "$used") $seen ${engine_processes:-}" >> "$results"
      engine_processes=""
    done
  done
  drain_processes
done

printf '%-10s %-9s %14s %14s %14s %14s %14s\n' "target" "seen" "engine ms/s" "app ms/s" "btop ms/s" \
  "engine / btop" "app / btop"
for count in $counts; do
  seen=$(awk -v c="$count" '$1 == c {print $5}' "$results" | median)
  e=$(awk -v c="$count" '$1 == c && $3 == "engine" {print $4}' "$results" | median)
  a=$(awk -v c="$count" '$1 == c && $3 == "app" {print $4}' "$results" | median)
  b=$(awk -v c="$count" '$1 == c && $3 == "btop" {print $4}' "$results" | median)
  # Per round: each program over btop of the same round.
  er=$(awk -v c="$count" '$1 == c {v[$2" "$3] = $4} END {for (k in v) {split(k, p, " "); if (p[2] == "engine" && v[p[1]" btop"] > 0) print v[k] / v[p[1]" btop"]}}' "$results" | median)
  ar=$(awk -v c="$count" '$1 == c {v[$2" "$3] = $4} END {for (k in v) {split(k, p, " "); if (p[2] == "app" && v[p[1]" btop"] > 0) print v[k] / v[p[1]" btop"]}}' "$results" | median)
  printf '%-10s %-9s %14s %14s %14s %14.3f %14.3f\n' "~$count" "$seen" "$e" "$a" "$b" "$er" "$ar"
done
echo "ms/s: milliseconds of processor time per second of the ${window}-second window (10 = 1 % of one core),"
echo "median of ${rounds} round(s); processes in the engine's last snapshot: $(awk '$3 == "engine" {printf "%s ", $6}' "$results")"
echo "load average after:  $(load_average)"
echo "every run (target round program ms/s seen):"
sed 's/^/  /' "$results"
