#!/usr/bin/env bash
# The application's System Monitor page against GNOME System Monitor's processes tab, both running at the same
# time, side by side on one private X server (Xvfb, 2400 × 1000, openbox) in one D-Bus session whose tray is a
# stand-in panel (bench/tools/tray_host_standin: it owns org.kde.StatusNotifierWatcher and says a host is
# registered, so the tray item is really shown). Dovrek runs with a throw-away home and its default settings;
# GNOME System Monitor with -p (its processes tab).
#
# After a warm-up the script alternates the focus between the two windows, SPAN seconds each, ROUNDS times
# (default 4 rounds of 30 s: each program focused half of the time). At every switch the pointer rests over the
# focused window and then nothing touches either program for the span ("focused and left alone"); the first
# SETTLE seconds after a switch are not counted. Over every counted span the processor time of both processes
# (utime + stime from /proc/<pid>/stat) is read at the same moments, so both see the same load. Printed: each
# program's percent of one core over all counted spans, split by which window had the focus, and the ratio;
# every span is printed with the ratio in it, and the median of the per-span ratios.
#
# Refresh intervals: each program runs with its default unless INTERVAL (whole seconds) is given, which sets both
# (Dovrek's "status.refreshIntervalSec" as a launch argument, GNOME System Monitor's "update-interval" in
# the throw-away home's settings); the output says the interval each program ran with.
#
# The tray: dbus-monitor, outside the application, counts over the same spans what the item sent on the
# session bus: NewIcon signals, replies that carried the icon pixmap (IconPixmap or GetAll), and the tool-tip
# and label signals, as counts per minute.
#
# Usage: [ROUNDS=4] [SPAN=30] [SETTLE=3] [WARMUP=15] [INTERVAL=seconds] [DOVREK=binary] bench/monitor_page_vs_peers.sh
# (needs build/src/App/dovrek and build/bench/tray_host_standin; Xvfb, openbox, dbus-run-session, dbus-monitor,
# xdotool, gnome-system-monitor: apt-get install -y xvfb openbox dbus dbus-bin x11-utils xdotool
# gnome-system-monitor)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${ROUNDS:-4}"
span="${SPAN:-30}"
settle="${SETTLE:-3}"
warmup="${WARMUP:-15}"
dovrek="${DOVREK:-$PWD/build/src/App/dovrek}"
standin="${STANDIN:-$PWD/build/bench/tray_host_standin}"
. bench/lib/session.sh
require_tools Xvfb openbox dbus-run-session dbus-monitor xdotool xwininfo gnome-system-monitor gsettings

if [ "${MONITOR_BENCH_INNER:-}" != 1 ]; then
  need_binary "$dovrek" dovrek
  need_binary "$standin" tray_host_standin
  status=0
  rerun_in_private_desktop MONITOR_BENCH_INNER 2400x1000x24 || status=$?
  exit "$status"
fi

tck=$(getconf CLK_TCK)
start_desktop_with_tray

# The refresh intervals: INTERVAL for both, or each program's default (Dovrek's as its settings declare it).
gsm_schema=org.gnome.gnome-system-monitor
interval_args=()
if [ -n "${INTERVAL:-}" ]; then
  interval_args=(-status.refreshIntervalSec "$INTERVAL")
  gsettings set "$gsm_schema" update-interval $((INTERVAL * 1000))
  dovrek_interval="$INTERVAL s (launch argument -status.refreshIntervalSec $INTERVAL)"
else
  default=$(sed -n 's/.*Setting<std::int64_t> refreshIntervalSec{"status.refreshIntervalSec", "refreshIntervalSec", \([0-9]*\).*/\1/p' \
    src/Core/SettingsKeys.h 2> /dev/null || true)
  dovrek_interval="its default${default:+, $default s} (status.refreshIntervalSec not set; below 2 reads as 1 s)"
fi
gsm_interval="update-interval $(gsettings get "$gsm_schema" update-interval) ms (processes tab), graph-update-interval $(gsettings get "$gsm_schema" graph-update-interval) ms"

QT_QPA_PLATFORM=xcb "$dovrek" -page status "${interval_args[@]}" > /dev/null 2> "$home/dovrek.err" &
app=$!
pids+=("$app")
gnome-system-monitor -p > /dev/null 2>&1 &
gsm_started=$!
pids+=("$gsm_started")

app_win=$(main_window "$app")
gsm_win=""
for _ in $(seq 400); do
  gsm_win=$(xdotool search --onlyvisible --name '^System Monitor$' 2> /dev/null | head -n 1 || true)
  [ -n "$gsm_win" ] && break
  sleep 0.05
done
[ -n "$app_win" ] || { echo "dovrek showed no window" >&2; exit 1; }
[ -n "$gsm_win" ] || { echo "gnome-system-monitor showed no window" >&2; exit 1; }
gsm=$(pgrep -n -x gnome-system-mo || echo "$gsm_started")
xdotool windowsize "$app_win" 1180 940 windowmove "$app_win" 0 30
xdotool windowsize "$gsm_win" 1180 940 windowmove "$gsm_win" 1210 30
grep -q '^Registered' "$home/host.log" || sleep 2
grep -q '^Registered' "$home/host.log" || { echo "the tray item did not register" >&2; exit 1; }

# What the item sends, seen from outside: every signal of the item's interface and every reply it sends.
dbus-monitor --session "type='signal',interface='org.kde.StatusNotifierItem'" "type='method_return'" \
  > "$home/bus.log" 2> /dev/null &
monitor=$!
pids+=("$monitor")

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
focus() {
  xdotool windowactivate --sync "$1" > /dev/null 2>&1 || true
  xdotool mousemove --window "$1" 600 500 > /dev/null 2>&1 || true
}
# The item's sends in the bus log up to now (only what the application's connection sent): NewIcon,
# NewToolTip, XAyatanaNewLabel, and replies that carry a pixmap (their image rows print as arrays of bytes).
owner=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetNameOwner string:"org.kde.StatusNotifierItem-$app-1" | awk -F'"' '/string/ { print $2 }')
[ -n "$owner" ] || { echo "the tray item is not on the bus" >&2; exit 1; }
bus_counts() {
  awk -v owner="sender=$owner " '
    /^(signal|method call|method return|error) / { ours = index($0, owner) > 0; reply = ours && /^method return/ }
    ours && /^signal/ && /member=NewIcon$/ { icon++ }
    ours && /^signal/ && /member=NewToolTip$/ { tip++ }
    ours && /^signal/ && /member=XAyatanaNewLabel$/ { label++ }
    reply && /array of bytes/ { pix++; reply = 0 }
    END { printf "%d %d %d %d\n", icon, pix, tip, label }' "$home/bus.log"
}

sleep "$warmup"
echo "refresh interval: dovrek $dovrek_interval"
echo "refresh interval: gnome-system-monitor $gsm_interval"
echo "load average before: $(load_average)"
declare -A use=([app_app]=0 [app_gsm]=0 [gsm_app]=0 [gsm_gsm]=0)
counted=0
spans="$home/spans"
: > "$spans"
printf '%5s %-22s %12s %12s %10s\n' span focused "dovrek %" "gsm %" "dovrek/gsm"
read -r i0 p0 t0 l0 < <(bus_counts)
for ((r = 1; r <= rounds; r++)); do
  for side in app gsm; do
    if [ "$side" = app ]; then focus "$app_win"; else focus "$gsm_win"; fi
    sleep "$settle"
    a0=$(ticks "$app") g0=$(ticks "$gsm")
    sleep "$span"
    a1=$(ticks "$app") g1=$(ticks "$gsm")
    use[app_$side]=$((use[app_$side] + a1 - a0))
    use[gsm_$side]=$((use[gsm_$side] + g1 - g0))
    counted=$((counted + span))
    echo "$((a1 - a0)) $((g1 - g0))" >> "$spans"
    awk -v n="$(wc -l < "$spans")" -v f="$([ "$side" = app ] && echo dovrek || echo gnome-system-monitor)" \
      -v a=$((a1 - a0)) -v g=$((g1 - g0)) -v k="$tck" -v s="$span" \
      'BEGIN { printf "%5d %-22s %12.2f %12.2f %10s\n", n, f, 100 * a / k / s, 100 * g / k / s, (g > 0 ? sprintf("%.2f", a / g) : "-") }'
  done
done
read -r i1 p1 t1 l1 < <(bus_counts)
kill -0 "$app" 2> /dev/null || { echo "dovrek ended during the run" >&2; exit 1; }
echo "load average after:  $(load_average)"

pct() { awk -v t="$1" -v s="$2" -v k="$tck" 'BEGIN { printf "%.2f", 100 * t / k / s }'; }
half=$((counted / 2))
printf '%-44s %12s %14s %14s\n' "$rounds x ($span s each focused), same minutes" "% of a core" "its own focus" "other focused"
app_all=$((use[app_app] + use[app_gsm]))
gsm_all=$((use[gsm_app] + use[gsm_gsm]))
printf '%-44s %12s %14s %14s\n' "dovrek, System Monitor page" "$(pct "$app_all" "$counted")" \
  "$(pct "${use[app_app]}" "$half")" "$(pct "${use[app_gsm]}" "$half")"
printf '%-44s %12s %14s %14s\n' "gnome-system-monitor, processes tab" "$(pct "$gsm_all" "$counted")" \
  "$(pct "${use[gsm_gsm]}" "$half")" "$(pct "${use[gsm_app]}" "$half")"
awk -v a="$app_all" -v g="$gsm_all" -v af="${use[app_app]}" -v gf="${use[gsm_gsm]}" 'BEGIN {
  if (g > 0) printf "dovrek / gnome-system-monitor = %.2f over all spans, %.2f each with its own focus\n", a / g, (gf > 0 ? af / gf : 0) }'
sort -g <(awk '$2 > 0 { print $1 / $2 }' "$spans") | awk '{ v[NR] = $1 } END {
  if (NR) printf "dovrek / gnome-system-monitor, median of the per-span ratios: %.2f (%d spans)\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, NR }'
awk -v n=$((i1 - i0)) -v p=$((p1 - p0)) -v t=$((t1 - t0)) -v l=$((l1 - l0)) -v s="$counted" 'BEGIN {
  printf "tray item, per minute: NewIcon %.1f, pixmap replies %.1f, NewToolTip %.1f, XAyatanaNewLabel %.1f\n",
    60 * n / s, 60 * p / s, 60 * t / s, 60 * l / s }'
if [ -s "$home/dovrek.err" ]; then
  echo "dovrek's standard error:"
  sed 's/^/  /' "$home/dovrek.err"
fi
