#!/usr/bin/env bash
# A clean run prints nothing: the application starts on a private X server (Xvfb with openbox) in its own
# D-Bus session with a stand-in tray (bench/tools/tray_host_standin, so the tray item registers and is read),
# a throw-away home, visits every page (Ctrl+1 … Ctrl+6, ending on the System Monitor page), asks the tray
# item and its menu for their interface descriptions as a host does, and ends with SIGTERM. Fails, showing it,
# when anything reached standard error or the exit status is not 0.
#
# Usage: [DOVREK=binary] scripts/quiet_quit.sh   (needs build/src/App/dovrek and build/bench/tray_host_standin;
# Xvfb, openbox, dbus-run-session, dbus-send, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
dovrek="${DOVREK:-$PWD/build/src/App/dovrek}"
standin="${STANDIN:-$PWD/build/bench/tray_host_standin}"
. bench/lib/session.sh
require_tools "$dovrek" "$standin" Xvfb openbox dbus-run-session dbus-send xdotool

if [ "${QUIET_QUIT_INNER:-}" != 1 ]; then
  # The bus daemon's own remarks go to a file: only the application's standard error counts.
  bus_log=$(mktemp)
  status=0
  rerun_in_private_desktop QUIET_QUIT_INNER 1440x900x24 "$bus_log" || status=$?
  rm -f "$bus_log"
  exit "$status"
fi

start_desktop_with_tray

QT_QPA_PLATFORM=xcb "$dovrek" > /dev/null 2> "$home/err.log" &
app=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
xdotool windowactivate --sync "$win" > /dev/null 2>&1 || true
sleep 3
for key in ctrl+1 ctrl+3 ctrl+4 ctrl+5 ctrl+6 ctrl+2; do
  xdotool key --clearmodifiers "$key"
  sleep 3
done
# What a host reads first: the descriptions of the item's and the menu's interfaces.
service="org.kde.StatusNotifierItem-$app-1"
for path in /StatusNotifierItem /MenuBar; do
  dbus-send --session --print-reply --dest="$service" "$path" org.freedesktop.DBus.Introspectable.Introspect \
    > /dev/null 2>&1 || true
done
sleep 1
kill -TERM "$app"
status=0
wait "$app" || status=$?
if [ "$status" != 0 ] || [ -s "$home/err.log" ]; then
  echo "not a quiet quit (exit status $status); standard error:"
  sed 's/^/  /' "$home/err.log"
  exit 1
fi
echo "quiet quit: exit status 0, nothing on standard error"
