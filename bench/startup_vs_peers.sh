#!/usr/bin/env bash
# Start-up and idle cost of the whole application, side by side with GNOME System Monitor and Baobab,
# started the same way in one run, with a throw-away home and the software renderer:
#   - start-up: from the exec of the program to the first frame of its main window (Dovrek reports the
#     frame itself through DOVREK_REPORT_FIRST_FRAME, read from a pipe as it is written; for the GTK peers,
#     which cannot report a frame, the moment their window is viewable, polled every 5 ms: that polling
#     starts processes while they start, which slows them too), the median of RUNS starts; then the
#     resident memory (VmRSS) after 10 s idle on the first page (the Overview for Dovrek);
#   - offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb with openbox; GTK has no offscreen backend, so the
#     peers run under Xvfb only;
#   - idle with the main window hidden: the window unmapped (as hiding it to the tray does), processor time
#     over SECONDS.
# The load average of the machine is printed with the figures: other work on the machine slows every start.
#
# Usage: [DOVREK=binary] [RUNS=5] bench/startup_vs_peers.sh [seconds]   (default 60; needs
# build/src/App/dovrek, xvfb-run, openbox, dbus-run-session, xwininfo, xdotool, gnome-system-monitor, baobab:
# apt-get install -y xvfb openbox dbus x11-utils xdotool gnome-system-monitor baobab)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
runs="${RUNS:-5}"
dovrek="${DOVREK:-$PWD/build/src/App/dovrek}"
. bench/lib/session.sh
require_tools "$dovrek" xvfb-run openbox dbus-run-session xwininfo xdotool gnome-system-monitor baobab

if [ "${STARTUP_BENCH_INNER:-}" != 1 ]; then
  export STARTUP_BENCH_INNER=1
  exec xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- "$0" "$seconds"
fi

tck=$(getconf CLK_TCK)
throwaway_home
export QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1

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

now_ns() { date +%s%N; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
stop() {
  kill "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}

# Dovrek: milliseconds from exec to its first frame on platform $1; the resident memory after 10 s of the
# last run.
dovrek_start() {
  local platform="$1" times=() rss="" i
  local fifo="$home/dovrek.stderr"
  for ((i = 1; i <= runs; i++)); do
    rm -rf "$home/.config" "$home/.local"
    rm -f "$fifo"
    mkfifo "$fifo"
    local t0
    t0=$(now_ns)
    QT_QPA_PLATFORM="$platform" DOVREK_REPORT_FIRST_FRAME=1 "$dovrek" 2> "$fifo" > /dev/null &
    local pid=$!
    pids+=("$pid")
    # The line is read as it is written: polling a file starts two processes every few milliseconds, and
    # on this kind of machine those starts slowed the start measured by about 200 ms.
    local frame="" word value
    exec 3< "$fifo"
    while read -r -t 20 -u 3 word value; do
      if [ "$word" = first-frame ]; then
        frame=$value
        break
      fi
    done
    cat <&3 > /dev/null &
    local drain=$!
    exec 3<&-
    [ -n "$frame" ] && times+=($(((frame - t0) / 1000000)))
    if [ "$i" -eq "$runs" ]; then
      sleep 10
      rss=$(rss_mb "$pid")
    fi
    stop "$pid"
    wait "$drain" 2> /dev/null || true
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$rss"
}

# A GTK peer under Xvfb: milliseconds from exec to its window being viewable, and its memory after 10 s.
peer_start() {
  local name="$1" title="$2" times=() rss="" i
  shift 2
  for ((i = 1; i <= runs; i++)); do
    local t0 t1=""
    t0=$(now_ns)
    "$@" > /dev/null 2>&1 &
    local started=$!
    pids+=("$started")
    for _ in $(seq 1 2000); do
      if xwininfo -name "$title" 2> /dev/null | grep -q 'IsViewable'; then
        t1=$(now_ns)
        break
      fi
      sleep 0.005
    done
    [ -n "$t1" ] && times+=($(((t1 - t0) / 1000000)))
    local pid
    pid=$(pgrep -n -x "$name" || echo "$started")
    if [ "$i" -eq "$runs" ]; then
      sleep 10
      rss=$(rss_mb "$pid")
    fi
    kill "$pid" 2> /dev/null || true
    stop "$started"
    sleep 0.5
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$rss"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %16s %22s\n' "program" "start-up ms" "RSS MB after 10 s"
read -r ms rss < <(dovrek_start offscreen)
printf '%-40s %16s %22s\n' "dovrek (offscreen)" "$ms" "$rss"
read -r ms rss < <(dovrek_start xcb)
printf '%-40s %16s %22s\n' "dovrek (Xvfb)" "$ms" "$rss"
read -r ms rss < <(peer_start gnome-system-mo "System Monitor" gnome-system-monitor)
printf '%-40s %16s %22s\n' "gnome-system-monitor (Xvfb, viewable)" "$ms" "$rss"
read -r ms rss < <(peer_start baobab "Devices & Locations" baobab)
printf '%-40s %16s %22s\n' "baobab (Xvfb, viewable)" "$ms" "$rss"
echo "(GTK has no offscreen backend: the peers run under Xvfb only.)"

# Idle with the main window hidden: Dovrek's metric engine and alerts go on; nothing is drawn.
rm -rf "$home/.config" "$home/.local"
QT_QPA_PLATFORM=xcb "$dovrek" > /dev/null 2>&1 &
pid=$!
pids+=("$pid")
sleep 10
win=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
xdotool windowunmap "$win"
sleep 2
a=$(ticks "$pid")
sleep "$seconds"
b=$(ticks "$pid")
printf 'dovrek, main window hidden, %s s: %s %% of one core\n' "$seconds" \
  "$(awk -v d=$((b - a)) -v t="$tck" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }')"
stop "$pid"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
