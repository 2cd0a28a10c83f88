#!/usr/bin/env bash
# Idle cost with the main window hidden to the tray, in the state a user leaves it in, side by side with
# GNOME System Monitor minimized (it has no tray item; minimized is the closest state it has), both
# running at the same time on one desktop and measured over the same seconds: one Xvfb screen
# (1600 × 1000) with openbox, one D-Bus session whose tray is a stand-in panel (bench/tools/
# tray_host_standin: it owns org.kde.StatusNotifierWatcher, says a host is registered, reads the item's
# properties once, the pixmap on every NewIcon, the tool tip on every NewToolTip and the menu on every
# LayoutUpdated), a throw-away home, the software renderer.
#
# Every pair: GNOME System Monitor starts and is minimized; Dovrek starts with its default settings, its
# tray item registers, and its main window is closed the way a user closes it (Alt+F4, openbox's close):
# with a tray host that hides it to the tray (the script checks that the process lives on with no window
# shown). After 10 s both processes' processor time (utime + stime from /proc/<pid>/stat) is read at the
# same moments over SECONDS, then their resident memory (VmRSS), with what the tray host received from
# Dovrek over those seconds. Both are then stopped.
#
# REPS pairs (default 1), every one printed with Dovrek over GNOME System Monitor in it, then the medians
# and the median of the per-pair ratios. With DOVREK_BEFORE=binary (an older build) every rep runs a pair
# with that binary too (one Dovrek per session: the two builds take turns, each beside its own peer run).
# With PERF_OUT=file, Dovrek's span is recorded by `perf record -g` (or PERF_ARGS) into that file (the
# figures then include perf's own cost).
#
# Usage: [DOVREK=binary] [DOVREK_BEFORE=binary] [REPS=n] bench/hidden_idle.sh [seconds]
# (default 60; needs build/src/App/dovrek and build/bench/tray_host_standin, Xvfb, openbox,
# dbus-run-session, xdotool, xwininfo, gnome-system-monitor: apt-get install -y xvfb openbox dbus x11-utils
# xdotool gnome-system-monitor)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${HIDDEN_BENCH_SECONDS:-${1:-60}}"
reps="${REPS:-1}"
dovrek="${DOVREK:-$PWD/build/src/App/dovrek}"
standin="${STANDIN:-$PWD/build/bench/tray_host_standin}"
. bench/lib/session.sh

if [ "${HIDDEN_BENCH_INNER:-}" != 1 ]; then
  need_binary "$dovrek" dovrek
  need_binary "$standin" tray_host_standin
  [ -z "${DOVREK_BEFORE:-}" ] || need_binary "$DOVREK_BEFORE" "dovrek (an older build)"
  require_tools Xvfb openbox dbus-run-session xdotool xwininfo gnome-system-monitor python3
  export HIDDEN_BENCH_SECONDS="$seconds"
  status=0
  rerun_in_private_desktop HIDDEN_BENCH_INNER 1600x1000x24 || status=$?
  exit "$status"
fi

tck=$(getconf CLK_TCK)
export QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1
start_desktop_with_tray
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

# GNOME System Monitor, minimized; sets $gsm.
start_gsm_minimized() {
  gnome-system-monitor > /dev/null 2>&1 &
  gsm=$!
  pids+=("$gsm")
  local win
  win=$(main_window "$gsm" 400)
  [ -n "$win" ] || { echo "gnome-system-monitor showed no window" >&2; exit 1; }
  xdotool windowminimize --sync "$win"
}

# Dovrek (binary $1), closed to the tray; sets $app.
start_dovrek_hidden() {
  rm -rf "$home/.config/Nerul" "$home/.local/share/Nerul" "$home/.cache/Nerul"
  local registered win
  registered=$(count Registered)
  QT_QPA_PLATFORM=xcb "$1" > /dev/null 2>&1 &
  app=$!
  pids+=("$app")
  win=$(main_window "$app")
  [ -n "$win" ] || { echo "dovrek showed no window" >&2; exit 1; }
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
  if viewable "$win" || ! kill -0 "$app" 2> /dev/null; then
    echo "closing the main window did not hide it to the tray" >&2
    exit 1
  fi
}

results="$home/results"
: > "$results"
# pair LABEL BINARY: one pair measured over the same seconds; prints both lines and adds them to $results.
pair() {
  local label="$1" binary="$2"
  start_gsm_minimized
  start_dovrek_hidden "$binary"
  sleep 10
  local i0 l0 t0 m0 a0 g0 a1 g1
  i0=$(count NewIcon) l0=$(count XAyatanaNewLabel) t0=$(count NewToolTip) m0=$(count LayoutUpdated)
  a0=$(ticks "$app") g0=$(ticks "$gsm")
  if [ -n "${PERF_OUT:-}" ]; then
    perf record ${PERF_ARGS:--g} -p "$app" -o "$PERF_OUT" -- sleep "$seconds" > /dev/null 2>&1
  else
    sleep "$seconds"
  fi
  a1=$(ticks "$app") g1=$(ticks "$gsm")
  kill -0 "$app" 2> /dev/null || { echo "dovrek ended while hidden" >&2; exit 1; }
  kill -0 "$gsm" 2> /dev/null || { echo "gnome-system-monitor ended while minimized" >&2; exit 1; }
  local ratio
  ratio=$(awk -v a=$((a1 - a0)) -v g=$((g1 - g0)) 'BEGIN { print (g > 0 ? sprintf("%.2f", a / g) : "-") }')
  printf '%4d %-36s %10s %8s %8s %8s %8s %8s %10s\n' "$rep" "$label (closed to the tray)" "$(percent $((a1 - a0)))" \
    "$(rss_mb "$app")" $(($(count NewIcon) - i0)) $(($(count XAyatanaNewLabel) - l0)) $(($(count NewToolTip) - t0)) \
    $(($(count LayoutUpdated) - m0)) "$ratio"
  printf '%4d %-36s %10s %8s %8s %8s %8s %8s\n' "$rep" "gnome-system-monitor (minimized)" "$(percent $((g1 - g0)))" \
    "$(rss_mb "$gsm")" - - - -
  echo "$label $((a1 - a0)) $((g1 - g0)) $(rss_mb "$app") $(rss_mb "$gsm")" >> "$results"
  stop "$app"
  stop "$gsm"
  sleep 1
}

echo "load average before: $(load_average)"
printf '%4s %-36s %10s %8s %8s %8s %8s %8s %10s\n' pair "program, hidden, $seconds s" "% of core" "RSS MB" \
  "NewIcon" "Label" "ToolTip" "Layout" "dovrek/gsm"
for ((rep = 1; rep <= reps; rep++)); do
  if [ -n "${DOVREK_BEFORE:-}" ]; then pair "dovrek before" "$DOVREK_BEFORE"; fi
  pair dovrek "$dovrek"
done
echo "load average after:  $(load_average)"
python3 - "$results" "$tck" "$seconds" << 'PY'
import statistics, sys
tck, seconds = float(sys.argv[2]), float(sys.argv[3])
rows = {}
for line in open(sys.argv[1]):
    *label, a, g, ra, rg = line.split()
    rows.setdefault(" ".join(label), []).append((int(a), int(g), float(ra), float(rg)))
pct = lambda t: 100.0 * t / tck / seconds
for label, pairs in rows.items():
    ratios = [a / g for a, g, _, _ in pairs if g > 0]
    print("%s, median of %d pair(s): %.2f %% of a core, %.0f MB; gnome-system-monitor beside it: %.2f %%, %.0f MB; "
          "median of the per-pair ratios %s" % (
              label, len(pairs), statistics.median(pct(p[0]) for p in pairs), statistics.median(p[2] for p in pairs),
              statistics.median(pct(p[1]) for p in pairs), statistics.median(p[3] for p in pairs),
              "%.2f" % statistics.median(ratios) if ratios else "- (gnome-system-monitor used no tick)"))
PY
