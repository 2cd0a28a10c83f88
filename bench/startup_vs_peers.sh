#!/usr/bin/env bash
# Start-up of the whole application side by side with GNOME System Monitor and Baobab, every program
# started and timed the same way, from outside, on one private desktop (Xvfb 1600 × 1000, openbox, its own
# D-Bus session, a throw-away home emptied before every start, the software renderer):
#   - build/bench/first_window forks and execs the program and waits, on X events, for a top-level window
#     of that process to be viewable: start-up is from the exec to that moment (it starts no process
#     meanwhile); with it, the program's processor time up to then (/proc/PID/stat);
#   - then, HOLD seconds (default 10) after the window showed, its resident memory (VmRSS), and the
#     program is stopped.
# RUNS rounds (default 5) whose order turns by one place each round; every round is printed with Dovrek
# over each peer in that round, then the medians and the median of the per-round ratios, and the load
# average before and after.
#
# Usage: [DOVREK=binary] [RUNS=5] [HOLD=10] bench/startup_vs_peers.sh [build-dir]
# (needs build/src/App/dovrek and build/bench/first_window; Xvfb, openbox, dbus-run-session,
# gnome-system-monitor, baobab: apt-get install -y xvfb openbox dbus gnome-system-monitor baobab)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${BUILD:-${1:-build}}")"
runs="${RUNS:-5}"
hold="${HOLD:-10}"
dovrek="${DOVREK:-$build/src/App/dovrek}"
first_window="$build/bench/first_window"
. bench/lib/session.sh

if [ "${STARTUP_BENCH_INNER:-}" != 1 ]; then
  need_binary "$dovrek" dovrek
  need_binary "$first_window" first_window
  require_tools Xvfb openbox dbus-run-session gnome-system-monitor baobab python3
  export BUILD="$build" DOVREK="$dovrek"
  status=0
  rerun_in_private_desktop STARTUP_BENCH_INNER 1600x1000x24 || status=$?
  exit "$status"
fi

throwaway_home
export QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
openbox > /dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2> /dev/null || true; wait 2> /dev/null || true; rm -rf "$home"' EXIT
sleep 1

names=(dovrek gnome-system-monitor baobab)
declare -A command=([dovrek]="$dovrek" [gnome-system-monitor]=gnome-system-monitor [baobab]=baobab)
results="$home/results"
: > "$results"

echo "load average before: $(load_average)"
printf '%5s  %-22s %12s %14s %14s   %s\n' round program "window ms" "cpu ms to it" "RSS MiB +${hold}s" \
  "dovrek / this: window  cpu  RSS"
for ((r = 0; r < runs; r++)); do
  n=${#names[@]}
  order=("${names[@]:$((r % n))}" "${names[@]:0:$((r % n))}")
  declare -A line=()
  for name in "${order[@]}"; do
    rm -rf "$home/.config" "$home/.local" "$home/.cache"
    out=$("$first_window" --timeout 60 --hold "$hold" -- ${command[$name]} || true)
    ms=$(sed -n 's/.*window_ms=\([0-9.]*\).*/\1/p' <<< "$out")
    cpu=$(sed -n 's/.*cpu_ms=\([0-9.]*\).*/\1/p' <<< "$out")
    rss=$(sed -n 's/.*rss_kib=\([0-9]*\).*/\1/p' <<< "$out")
    [ -n "$ms" ] || { echo "$name showed no window" >&2; exit 1; }
    line[$name]="$ms $cpu ${rss:-0}"
    echo "$((r + 1)) $name $ms $cpu ${rss:-0}" >> "$results"
    sleep 1
  done
  read -r dms dcpu drss <<< "${line[dovrek]}"
  for name in "${order[@]}"; do
    read -r ms cpu rss <<< "${line[$name]}"
    ratios=""
    [ "$name" != dovrek ] && ratios=$(awk -v a="$dms" -v b="$ms" -v c="$dcpu" -v d="$cpu" -v e="$drss" -v f="$rss" \
      'function q(x, y) { return y > 0 ? sprintf("%.2f", x / y) : "-" } BEGIN { printf "%21s %4s %4s", q(a, b), q(c, d), q(e, f) }')
    printf '%5d  %-22s %12.1f %14.0f %14.1f   %s\n' $((r + 1)) "$name" "$ms" "$cpu" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" \
      "$ratios"
  done
done
echo "load average after:  $(load_average)"

python3 - "$results" "$runs" << 'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
by = {}
for r, name, ms, cpu, rss in rows:
    by.setdefault(name, {})[int(r)] = (float(ms), float(cpu), float(rss) / 1024)
def med(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")
print("median of %s round(s):" % sys.argv[2])
print("%-22s %12s %14s %14s   %s" % ("program", "window ms", "cpu ms to it", "RSS MiB", "dovrek / this, median of the per-round ratios: window  cpu  RSS"))
ours = by["dovrek"]
for name, runs in by.items():
    cols = [med(v[i] for v in runs.values()) for i in range(3)]
    paired = ""
    if name != "dovrek":
        paired = "%52.2f %4.2f %4.2f" % tuple(
            med(ours[r][i] / runs[r][i] if runs[r][i] > 0 else float("nan") for r in runs if r in ours) for i in range(3))
    print("%-22s %12.1f %14.0f %14.1f   %s" % (name, *cols, paired))
PY
