#!/usr/bin/env bash
# The application with its System Monitor page on screen at the default refresh, against btop and GNOME
# System Monitor, side by side over one window: the processor time of each whole process (utime + stime of
# the process and its finished children, from /proc/<pid>/stat) after a warm-up. The two windowed programs
# draw on one private X server (Xvfb) with their own session bus; btop runs on a pseudo-terminal at a
# 1-second interval. Dovrek runs with a temporary home, so nothing of the user's is read or written.
#
# Usage: [WARMUP=10] [EXTRA=0] bench/monitor_page_vs_peers.sh [seconds]   (default 60; needs build/src/App/dovrek,
# Xvfb, dbus-run-session, btop, script; gnome-system-monitor when installed)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
warmup="${WARMUP:-10}"
app=build/src/App/dovrek
. bench/lib/session.sh
install_hint="build first; apt-get install -y xvfb dbus btop bsdutils" require_tools "$app" Xvfb dbus-run-session btop script

tck=$(getconf CLK_TCK)
scratch_session
ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat" 2> /dev/null || echo 0; }

for _ in $(seq "${EXTRA:-0}"); do
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups sleep 100000 & else sleep 100000 & fi
  pids+=("$!")
done

# One private X server for both windowed programs.
exec 4> "$work/display"
Xvfb -displayfd 4 -nolisten tcp -screen 0 1280x900x24 > /dev/null 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=xcb \
  dbus-run-session -- "$app" -page status > /dev/null 2>&1 &
app_runner=$!
pids+=("$app_runner")

gsm_pid=""
if command -v gnome-system-monitor > /dev/null 2>&1; then
  HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
    dbus-run-session -- gnome-system-monitor > /dev/null 2>&1 &
  pids+=("$!")
fi

mkdir -p "$work/config/btop"
printf 'update_ms = 1000\nshown_boxes = "cpu mem net proc"\n' > "$work/config/btop/btop.conf"
mkfifo "$work/keys"
XDG_CONFIG_HOME="$work/config" TERM=xterm-256color \
  script -qfc "stty cols 160 rows 50; exec btop" /dev/null < "$work/keys" > /dev/null 2>&1 &
script_pid=$!
pids+=("$script_pid")
exec 3> "$work/keys"

sleep "$warmup"
app_pid=$(pgrep -n -x dovrek || true)
btop_pid=$(pgrep -P "$script_pid" -x btop || true)
command -v gnome-system-monitor > /dev/null 2>&1 && gsm_pid=$(pgrep -n -f '^gnome-system-monitor' || true)
[ -n "$app_pid" ] || { echo "dovrek did not start" >&2; exit 1; }
[ -n "$btop_pid" ] || { echo "btop did not start" >&2; exit 1; }

a0=$(ticks "$app_pid") b0=$(ticks "$btop_pid") g0=$( [ -n "$gsm_pid" ] && ticks "$gsm_pid" || echo 0)
sleep "$seconds"
a1=$(ticks "$app_pid") b1=$(ticks "$btop_pid") g1=$( [ -n "$gsm_pid" ] && ticks "$gsm_pid" || echo 0)

ms() { echo $(( $1 * 1000 / tck )); }
pct() { awk -v t="$1" -v s="$2" -v k="$tck" 'BEGIN{printf "%.3f", 100*t/k/s}'; }
printf '%-44s %14s %14s\n' "whole process, default refresh" "window cpu ms" "% of one core"
printf '%-44s %14s %14s\n' "dovrek, System Monitor page shown" "$(ms $((a1 - a0)))" "$(pct $((a1 - a0)) "$seconds")"
printf '%-44s %14s %14s\n' "btop (update_ms 1000)" "$(ms $((b1 - b0)))" "$(pct $((b1 - b0)) "$seconds")"
if [ -n "$gsm_pid" ]; then
  printf '%-44s %14s %14s\n' "gnome-system-monitor" "$(ms $((g1 - g0)))" "$(pct $((g1 - g0)) "$seconds")"
else
  echo "gnome-system-monitor: not installed"
fi
echo "window: ${seconds} s after ${warmup} s; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); extra idle processes: ${EXTRA:-0}"
awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) 'BEGIN{ if (b > 0) printf "dovrek / btop over the window = %.3f\n", a/b }'
