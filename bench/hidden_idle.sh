#!/usr/bin/env bash
# Idle cost with the main window hidden to the tray, in the state a user leaves it in: one Xvfb screen
# (1600 × 1000) with openbox, one D-Bus session whose tray is a stand-in panel (bench/tools/
# tray_host_standin: it owns org.kde.StatusNotifierWatcher, says a host is registered, reads the item's
# properties once, the pixmap on every NewIcon, the tool tip on every NewToolTip and the menu on every
# LayoutUpdated), a throw-away home, the software renderer.
#
# Dovrek starts with its default settings, its tray item registers, and its main window is closed the way a
# user closes it (Alt+F4, openbox's close): with a tray host that hides it to the tray. The script checks
# that the process lives on with no window shown, waits 10 s, then reads its processor time (utime + stime
# from /proc/<pid>/stat) over SECONDS, its resident memory (VmRSS), and what the tray host received over
# those seconds.
#
# GNOME System Monitor has no tray item; the closest state it has is its window minimized, measured the same
# way after the same 10 s (it goes on refreshing its lists while minimized).
#
# REPS runs of each (default 1) alternate between the programs. With PERF_OUT=file, Dovrek's span is
# recorded by `perf record -g` (or PERF_ARGS) into that file (the figures then include perf's own cost); PEER=0 leaves
# the peer out. With DOVREK_BEFORE=binary (an older build)
# that binary runs the same way too, for a before/after figure from the same run.
#
# Usage: [DOVREK=binary] [DOVREK_BEFORE=binary] [REPS=n] [XDISPLAY=:100] bench/hidden_idle.sh [seconds]
# (default 60; needs build/src/App/dovrek and build/bench/tray_host_standin, Xvfb, openbox,
# dbus-run-session, xdotool, xwininfo, gnome-system-monitor: apt-get install -y xvfb openbox dbus x11-utils
# xdotool gnome-system-monitor)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
reps="${REPS:-1}"
dovrek="${DOVREK:-$PWD/build/src/App/dovrek}"
standin="${STANDIN:-$PWD/build/bench/tray_host_standin}"
xdisplay="${XDISPLAY:-:100}"
. bench/lib/session.sh
require_tools "$dovrek" "$standin" Xvfb openbox dbus-run-session xdotool xwininfo gnome-system-monitor

if [ "${HIDDEN_BENCH_INNER:-}" != 1 ]; then
  Xvfb "$xdisplay" -screen 0 1600x1000x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true' EXIT
  for _ in $(seq 1 100); do
    xdpyinfo -display "$xdisplay" > /dev/null 2>&1 && break
    sleep 0.05
  done
  HIDDEN_BENCH_INNER=1 DISPLAY="$xdisplay" dbus-run-session -- "$0" "$seconds"
  exit
fi

tck=$(getconf CLK_TCK)
throwaway_home
export QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1

openbox > /dev/null 2>&1 &
wm=$!
"$standin" > "$home/host.log" 2> /dev/null &
host=$!
pids=()
cleanup() {
  for p in "${pids[@]}" "$host" "$wm"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  grep -q '^Watching' "$home/host.log" && break
  sleep 0.05
done
grep -q '^Watching' "$home/host.log" || { echo "the stand-in tray did not start" >&2; exit 1; }
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
percent() { awk -v d="$1" -v t="$tck" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }'; }
count() { grep -c "^$1\$" "$home/host.log" || true; }
viewable() { xwininfo -id "$1" 2> /dev/null | grep -q 'IsViewable'; }
stop() {
  kill "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}

# Prints: percent of one core, RSS MB, NewIcon, XAyatanaNewLabel, NewToolTip, LayoutUpdated over the span.
measure_dovrek() {
  local binary="$1"
  rm -rf "$home/.config" "$home/.local" "$home/.cache"
  local registered
  registered=$(count Registered)
  QT_QPA_PLATFORM=xcb "$binary" > /dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  local win
  win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
  for _ in $(seq 1 200); do
    [ "$(count Registered)" -gt "$registered" ] && break
    sleep 0.05
  done
  [ "$(count Registered)" -gt "$registered" ] || { echo "the tray item did not register" >&2; exit 1; }
  sleep 2 # the item asks the watcher whether a host shows it
  xdotool windowactivate --sync "$win" > /dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 1 100); do
    viewable "$win" || break
    sleep 0.05
  done
  if viewable "$win" || ! kill -0 "$pid" 2> /dev/null; then
    echo "closing the main window did not hide it to the tray" >&2
    exit 1
  fi
  sleep 10
  local i0 l0 t0 m0 a b
  i0=$(count NewIcon) l0=$(count XAyatanaNewLabel) t0=$(count NewToolTip) m0=$(count LayoutUpdated)
  a=$(ticks "$pid")
  if [ -n "${PERF_OUT:-}" ]; then
    perf record ${PERF_ARGS:--g} -p "$pid" -o "$PERF_OUT" -- sleep "$seconds" > /dev/null 2>&1
  else
    sleep "$seconds"
  fi
  b=$(ticks "$pid")
  kill -0 "$pid" 2> /dev/null || { echo "dovrek ended while hidden" >&2; exit 1; }
  printf '%s %s %s %s %s %s\n' "$(percent $((b - a)))" "$(rss_mb "$pid")" $(($(count NewIcon) - i0)) \
    $(($(count XAyatanaNewLabel) - l0)) $(($(count NewToolTip) - t0)) $(($(count LayoutUpdated) - m0))
  stop "$pid"
}

measure_gsm() {
  gnome-system-monitor > /dev/null 2>&1 &
  local started=$!
  pids+=("$started")
  local win=""
  for _ in $(seq 1 400); do
    win=$(xdotool search --onlyvisible --name '^System Monitor$' 2> /dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || { echo "gnome-system-monitor showed no window" >&2; exit 1; }
  local pid
  pid=$(pgrep -n -x gnome-system-mo || echo "$started")
  xdotool windowminimize --sync "$win"
  sleep 10
  local a b
  a=$(ticks "$pid")
  sleep "$seconds"
  b=$(ticks "$pid")
  printf '%s %s\n' "$(percent $((b - a)))" "$(rss_mb "$pid")"
  kill "$pid" 2> /dev/null || true
  stop "$started"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %10s %8s %8s %8s %8s %8s\n' "program, hidden, $seconds s" "% of core" "RSS MB" \
  "NewIcon" "Label" "ToolTip" "Layout"
for ((r = 1; r <= reps; r++)); do
  if [ -n "${DOVREK_BEFORE:-}" ]; then
    measure_dovrek "$DOVREK_BEFORE" > "$home/result"
    read -r pct rss icon label tip layout < "$home/result"
    printf '%-44s %10s %8s %8s %8s %8s %8s\n' "dovrek before (closed to the tray)" "$pct" "$rss" "$icon" \
      "$label" "$tip" "$layout"
  fi
  measure_dovrek "$dovrek" > "$home/result"
  read -r pct rss icon label tip layout < "$home/result"
  printf '%-44s %10s %8s %8s %8s %8s %8s\n' "dovrek (closed to the tray)" "$pct" "$rss" "$icon" "$label" \
    "$tip" "$layout"
  if [ "${PEER:-1}" != 0 ]; then
    measure_gsm > "$home/result"
    read -r pct rss < "$home/result"
    printf '%-44s %10s %8s %8s %8s %8s %8s\n' "gnome-system-monitor (minimized)" "$pct" "$rss" "-" "-" "-" "-"
  fi
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
done
