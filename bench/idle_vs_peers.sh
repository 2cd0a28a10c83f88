#!/usr/bin/env bash
# Idle cost of the main window side by side with GNOME System Monitor and Baobab, all started the same way
# in one run: one Xvfb screen (1600 × 1000), openbox, one D-Bus session, a throw-away home. For each program
# in turn: start it, wait 10 s, read its resident memory (VmRSS), then its processor time (utime + stime
# from /proc/<pid>/stat) over SECONDS with its window focused while the pointer moves by a pixel every
# 10 s (someone at the machine: decorations keep moving), over SECONDS with its window focused and no
# input at all after 31 s without any (a window left alone: decorations rest), and over SECONDS more with
# a full-screen window in front that holds the focus. Dovrek runs three times: with the renderer it picks by itself
# (the software backend where OpenGL is a software rasterizer), with QT_QUICK_BACKEND=rhi (the OpenGL
# path) and with QT_QUICK_BACKEND=software.
#
# With DOVREK_BEFORE=binary (an older build), that binary runs first the same way, for a before/after
# figure from the same run.
#
# Usage: [DOVREK=binary] [DOVREK_BEFORE=binary] bench/idle_vs_peers.sh [seconds]   (default 60; needs build/src/App/dovrek,
# xvfb-run, openbox, dbus-run-session, xmessage, xdotool, gnome-system-monitor, baobab; apt-get install -y
# xvfb openbox dbus x11-utils xdotool gnome-system-monitor baobab)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
dovrek="${DOVREK:-$PWD/build/src/App/dovrek}"
. bench/lib/session.sh
require_tools "$dovrek" xvfb-run openbox dbus-run-session xmessage xdotool gnome-system-monitor baobab

if [ "${IDLE_BENCH_INNER:-}" != 1 ]; then
  export IDLE_BENCH_INNER=1
  # IDLE_BENCH_DISPLAY=n runs the screen as display :n (the first free one otherwise).
  display=(-a)
  if [ -n "${IDLE_BENCH_DISPLAY:-}" ]; then display=(-n "$IDLE_BENCH_DISPLAY"); fi
  exec xvfb-run "${display[@]}" -s '-screen 0 1600x1000x24' dbus-run-session -- "$0" "$seconds"
fi

tck=$(getconf CLK_TCK)
throwaway_home

openbox > /dev/null 2>&1 &
wm=$!
pids=()
cleanup() {
  for p in "${pids[@]}" "$wm"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
# Percent of one core used by pid $1 over $2 seconds.
cpu_over() {
  local a b
  a=$(ticks "$1")
  sleep "$2"
  b=$(ticks "$1")
  awk -v d=$((b - a)) -v t="$tck" -v s="$2" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}

# Percent of one core used by pid $1 over $2 seconds while the pointer moves by a pixel every 10 s.
cpu_with_input() {
  (
    x=800
    while :; do
      xdotool mousemove "$x" 500 > /dev/null 2>&1 || true
      x=$((1601 - x))
      sleep 10
    done
  ) &
  local mover=$!
  cpu_over "$1" "$2"
  kill "$mover" 2> /dev/null || true
  wait "$mover" 2> /dev/null || true
}

# The process of a program that may hand its window to another process (a GTK application started
# again): the newest process of that name in this run's session (never another user's or run's).
session=$(ps -o sid= -p $$ | tr -d ' ')
pid_of() { pgrep -n -x -s "$session" "$1"; }

printf '%-34s %12s %12s %14s %10s\n' "program" "input %" "focused %" "unfocused %" "RSS MB"
measure() {
  local label="$1" name="$2"
  shift 2
  "$@" > /dev/null 2>&1 &
  local started=$!
  pids+=("$started")
  sleep 10
  local pid
  pid=$(pid_of "$name" || echo "$started")
  local rss moving focused unfocused
  rss=$(rss_mb "$pid")
  moving=$(cpu_with_input "$pid" "$seconds")
  sleep 31
  focused=$(cpu_over "$pid" "$seconds")
  xmessage -geometry 1600x1000+0+0 "cover" > /dev/null 2>&1 &
  local cover=$!
  sleep 1
  unfocused=$(cpu_over "$pid" "$seconds")
  kill "$cover" 2> /dev/null || true
  kill "$pid" "$started" 2> /dev/null || true
  wait "$started" 2> /dev/null || true
  printf '%-34s %12s %12s %14s %10s\n' "$label" "$moving" "$focused" "$unfocused" "$rss"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${DOVREK_BEFORE:-}" ]; then
  measure "dovrek before (renderer of its choice)" dovrek env -u QT_QUICK_BACKEND "$DOVREK_BEFORE"
fi
measure "dovrek (renderer of its choice)" dovrek env -u QT_QUICK_BACKEND "$dovrek"
measure "dovrek QT_QUICK_BACKEND=rhi" dovrek env QT_QUICK_BACKEND=rhi "$dovrek"
measure "dovrek QT_QUICK_BACKEND=software" dovrek env QT_QUICK_BACKEND=software "$dovrek"
measure "gnome-system-monitor" gnome-system-mo gnome-system-monitor
measure "baobab" baobab baobab
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
