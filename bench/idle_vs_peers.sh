#!/usr/bin/env bash
# Idle cost of the main window side by side with GNOME System Monitor and Baobab, all running at the same
# time on one private desktop (Xvfb 3600 × 2000, openbox, a throw-away home), their windows side by side
# at one size, so that every program is measured over the same seconds and sees the same load. Dovrek runs
# three times: with the renderer it picks by itself (the software backend where OpenGL is a software
# rasterizer), with QT_QUICK_BACKEND=rhi (the OpenGL path) and with QT_QUICK_BACKEND=software; each Dovrek
# has a session bus and home of its own (one Dovrek per session), the peers share the desktop's.
#
# After 10 s every program's resident memory (VmRSS) is read. Then, for every program in turn, its window
# is focused with the pointer over it, and every program's processor time (utime + stime from
# /proc/<pid>/stat) is read at the same moments over SPAN seconds:
#   input    the pointer moves by a pixel every 10 s (someone at the machine: decorations keep moving);
#   alone    no input at all, after 31 s without any (a window left alone: decorations rest);
# then, as many spans again, with a full-screen window in front that holds the focus:
#   covered  every window hidden behind it.
# Every span is printed (each program's percent of one core, which window had the focus), then per state
# each program's percent over all its spans (split for input and alone into the spans with its own
# window focused and with another's), and Dovrek over each peer: the median of the per-span ratios.
#
# With DOVREK_BEFORE=binary (an older build), that binary runs beside the others the same way, for a
# before/after figure from the same minutes.
#
# Usage: [DOVREK=binary] [DOVREK_BEFORE=binary] [SPAN=60] bench/idle_vs_peers.sh [build-dir]
# (needs build/src/App/dovrek; Xvfb, openbox, dbus-run-session, xmessage, xdotool, xwininfo,
# gnome-system-monitor, baobab: apt-get install -y xvfb openbox dbus x11-utils xdotool gnome-system-monitor baobab)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${BUILD:-${1:-build}}")"
span="${SPAN:-60}"
dovrek="${DOVREK:-$build/src/App/dovrek}"
. bench/lib/session.sh

if [ "${IDLE_BENCH_INNER:-}" != 1 ]; then
  need_binary "$dovrek" dovrek
  [ -z "${DOVREK_BEFORE:-}" ] || need_binary "$DOVREK_BEFORE" "dovrek (an older build)"
  require_tools Xvfb openbox dbus-run-session xmessage xdotool xwininfo gnome-system-monitor baobab python3
  export BUILD="$build" DOVREK="$dovrek"
  status=0
  rerun_in_private_desktop IDLE_BENCH_INNER 3600x2000x24 || status=$?
  exit "$status"
fi

tck=$(getconf CLK_TCK)
throwaway_home
scratch_session
trap 'scratch_cleanup; rm -rf "$home"' EXIT
openbox > /dev/null 2>&1 &
pids+=("$!")
sleep 1

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }

labels=() procs=() wins=()
# start_dovrek LABEL BINARY [VAR=value...]: a Dovrek with its own session bus and home.
start_dovrek() {
  local label="$1" binary="$2" own
  shift 2
  own="$work/$(printf '%s' "$label" | tr -c 'a-z0-9' '-')"
  mkdir -p "$own/run" && chmod 700 "$own/run"
  env -u QT_QUICK_BACKEND HOME="$own" XDG_CONFIG_HOME="$own/.config" XDG_DATA_HOME="$own/.local/share" \
    XDG_CACHE_HOME="$own/.cache" XDG_STATE_HOME="$own/.local/state" XDG_RUNTIME_DIR="$own/run" "$@" \
    dbus-run-session -- sh -c 'echo $$ > "$0"; exec "$@"' "$own/pid" "$binary" > /dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$own/pid" ] && break; sleep 0.1; done
  labels+=("$label")
  procs+=("$(cat "$own/pid")")
}
start_peer() {
  "$2" > /dev/null 2>&1 &
  pids+=("$!")
  labels+=("$1")
  procs+=("$!")
}

if [ -n "${DOVREK_BEFORE:-}" ]; then start_dovrek "dovrek before" "$DOVREK_BEFORE"; fi
start_dovrek "dovrek" "$DOVREK"
start_dovrek "dovrek rhi" "$DOVREK" QT_QUICK_BACKEND=rhi
start_dovrek "dovrek software" "$DOVREK" QT_QUICK_BACKEND=software
start_peer gnome-system-monitor gnome-system-monitor
start_peer baobab baobab

# Every window, found by its process, laid out in a grid of 1180 × 940 cells.
for k in "${!procs[@]}"; do
  w=$(main_window "${procs[$k]}")
  [ -n "$w" ] || { echo "${labels[$k]} showed no window" >&2; exit 1; }
  wins+=("$w")
  xdotool windowsize "$w" 1180 940 windowmove "$w" $((1200 * (k % 3))) $((30 + 1000 * (k / 3)))
done
sleep 10

echo "load average before: $(load_average)"
printf '%-22s %8s %10s\n' program pid "RSS MB"
for k in "${!procs[@]}"; do printf '%-22s %8s %10s\n' "${labels[$k]}" "${procs[$k]}" "$(rss_mb "${procs[$k]}")"; done

results="$work/results"
: > "$results"
# measure STATE FOCUSED: every program's ticks over one span, one line each in the results.
measure() {
  local state="$1" focused="$2" k
  local -a a=()
  for k in "${!procs[@]}"; do a[$k]=$(ticks "${procs[$k]}"); done
  sleep "$span"
  for k in "${!procs[@]}"; do
    echo "$state $focused $k $(($(ticks "${procs[$k]}") - a[k]))" >> "$results"
  done
}
focus() {
  xdotool windowactivate --sync "$1" > /dev/null 2>&1 || true
  xdotool mousemove --window "$1" 600 500 > /dev/null 2>&1 || true
}

for k in "${!wins[@]}"; do
  focus "${wins[$k]}"
  (
    x=600
    while :; do
      sleep 10
      xdotool mousemove --window "${wins[$k]}" "$x" 500 > /dev/null 2>&1 || true
      x=$((1201 - x))
    done
  ) &
  mover=$!
  measure input "$k"
  kill "$mover" 2> /dev/null || true
  wait "$mover" 2> /dev/null || true
done
for k in "${!wins[@]}"; do
  focus "${wins[$k]}"
  sleep 31
  measure alone "$k"
done
xmessage -geometry 3600x2000+0+0 "cover" > /dev/null 2>&1 &
cover=$!
pids+=("$cover")
sleep 1
for k in "${!wins[@]}"; do measure covered -1; done
kill "$cover" 2> /dev/null || true
echo "load average after:  $(load_average)"

printf '%s\n' "${labels[@]}" > "$work/labels"
python3 - "$results" "$work/labels" "$tck" "$span" << 'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
labels = [l.rstrip("\n") for l in open(sys.argv[2])]
tck, span = float(sys.argv[3]), float(sys.argv[4])
pct = lambda t, spans=1: 100.0 * t / tck / (span * spans) if spans else float("nan")
spans = []  # (state, focused, {k: ticks})
for state, focused, k, t in rows:
    if not spans or spans[-1][0] != state or spans[-1][1] != int(focused) or int(k) in spans[-1][2]:
        spans.append((state, int(focused), {}))
    spans[-1][2][int(k)] = int(t)
width = max(len(l) for l in labels) + 2
print("every span of %d s, percent of one core:" % span)
print("%-8s %-*s" % ("state", width, "focused") + "".join("%*s" % (width, l) for l in labels))
for state, focused, t in spans:
    print("%-8s %-*s" % (state, width, labels[focused] if focused >= 0 else "(cover)") +
          "".join("%*.2f" % (width, pct(t[k])) for k in range(len(labels))))
dovreks = [k for k, l in enumerate(labels) if l.startswith("dovrek")]
peers = [k for k, l in enumerate(labels) if not l.startswith("dovrek")]
for state in ("input", "alone", "covered"):
    mine = [s for s in spans if s[0] == state]
    print()
    print("%s (%d spans): percent of one core over all spans; with its own window focused; another focused" % (state, len(mine)))
    for k, l in enumerate(labels):
        own = [s[2][k] for s in mine if s[1] == k]
        other = [s[2][k] for s in mine if s[1] != k]
        print("  %-*s %8.2f %8s %8s" % (width, l, pct(sum(s[2][k] for s in mine), len(mine)),
              "%.2f" % pct(sum(own), len(own)) if own else "-", "%.2f" % pct(sum(other), len(other)) if other else "-"))
    for d in dovreks:
        cells = []
        for p in peers:
            ratios = [s[2][d] / s[2][p] for s in mine if s[2][p] > 0]
            cells.append("%s / %s %s" % (labels[d], labels[p], "%.2f" % statistics.median(ratios) if ratios else "- (peer used no tick)"))
        print("  median of the per-span ratios: " + "; ".join(cells))
PY
