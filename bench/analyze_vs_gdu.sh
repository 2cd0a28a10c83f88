#!/usr/bin/env bash
# The analyze page against gdu on the two generated trees of bench_disk_scan.sh (small files:
# SMALL_FOLDERS folders of 1,000 small files plus 300 large files and links; large files: LARGE_FILES
# files of 256 KiB or more, every one a node): from the start of a scan to the first painted treemap frame (offscreen,
# software renderer; build/bench/analyze_first_frame) against `gdu -n`, in RUNS alternating rounds, each
# run measured the same way (wall, user + system time and peak resident set of the program itself,
# bench/lib/paired_runs.py), with the nodes each keeps (Dovrek's tree; the items of gdu's export).
# Then, for the small-file tree, the whole application's resident memory with that tree loaded and the
# treemap shown (started with "debug.autoscan" and "debug.scanPath"): a figure of Dovrek alone, read from
# /proc once the scan is journaled. The GUI-thread costs of opening a folder and of a treemap frame on
# 1,000,000 nodes are in build/bench/bench_analyzer, printed at the end.
#   [DATA=/work/benchdata] [BUILD=build] [RUNS=5] [SMALL_FOLDERS=1000] [LARGE_FILES=20000] bench/analyze_vs_gdu.sh
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
LARGE_FILES=${LARGE_FILES:-20000}
SMALL_FOLDERS=${SMALL_FOLDERS:-1000}
. bench/disk_peers.sh

need_peers gdu python3 dbus-run-session
use_measure_run "$BUILD"
need_binary "$BUILD/bench/analyze_first_frame" analyze_first_frame
need_binary "$BUILD/bench/bench_analyzer" bench_analyzer
need_binary "$BUILD/src/App/dovrek" dovrek
SMALL="$DATA/scan-tree"
LARGE="$DATA/large-tree"
mkdir -p "$DATA"
echo "Generating $SMALL ($SMALL_FOLDERS folders of 1,000 small files) and $LARGE ($LARGE_FILES large files) when missing…"
python3 bench/disk_bench_data.py scan-tree "$SMALL" "$SMALL_FOLDERS"
python3 bench/disk_bench_data.py large-tree "$LARGE" "$LARGE_FILES"
sync
echo "cores: $(nproc); load average at the start: $(load_average)"

for tree in "$SMALL" "$LARGE"; do
  echo
  echo "== $(basename "$tree"): nodes kept =="
  ours=$("$BUILD/bench/analyze_first_frame" "$tree" 2> /dev/null)
  gdu_line=$(gdu -n -x -o - "$tree" 2> /dev/null | export_items)
  printf "  %-8s %12s  %s\n" dovrek "$(field nodes "$ours")" "nodes of the page's size tree ($(sed -n 's/.*\(tiles=[0-9]*\).*/\1/p' <<< "$ours") in the first frame)"
  printf "  %-8s %12s  %s\n" gdu "$(field items "$gdu_line")" "items in its export"
  echo "== $(basename "$tree"): scan to first treemap frame against gdu -n, warm cache, $RUNS alternating rounds =="
  t=$(printf %q "$tree")
  paired_runs --runs "$RUNS" dovrek="$BUILD/bench/analyze_first_frame $t" "gdu -n=gdu -n -p $t"
done

echo
echo "== the application with the small-file tree loaded (Dovrek alone) =="
# Offscreen, in its own session bus (no other Dovrek is asked to show itself), scanning the tree on its own
# 2 s after the page is shown; its memory is read once the scan is journaled and the treemap painted.
home=$(mktemp -d)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  dbus-run-session -- sh -c 'echo $$ > "$0"; exec "$@"' "$home/pid" \
  "$BUILD/src/App/dovrek" -page analyze -debug.autoscan YES -debug.scanPath "$SMALL" > /dev/null 2>&1 &
runner=$!
for _ in $(seq 1 600); do
  grep -q "analyze-scan" "$home/data/Nerul/journal.jsonl" 2> /dev/null && break
  sleep 0.1
done
sleep 1 # the page paints the results
pid=$(cat "$home/pid")
if grep -q "analyze-scan" "$home/data/Nerul/journal.jsonl" 2> /dev/null && [ -r "/proc/$pid/status" ]; then
  printf "%s KiB resident (VmRSS), %s KiB peak (VmHWM); of the resident: %s KiB anonymous, %s KiB file pages\n" \
    "$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")" "$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")" \
    "$(awk '/RssAnon/ {print $2}' "/proc/$pid/status")" "$(awk '/RssFile/ {print $2}' "/proc/$pid/status")"
  grep "analyze-scan" "$home/data/Nerul/journal.jsonl" | tail -1
else
  echo "the application did not journal its scan within 60 s"
fi
kill "$pid" 2> /dev/null || true
wait "$runner" 2> /dev/null || true
rm -rf "$home"

echo
echo "== GUI-thread work on 1,000,000 nodes (build/bench/bench_analyzer) =="
"$BUILD/bench/bench_analyzer" 2> /dev/null | grep -E "^BM_"
echo "load average at the end: $(load_average)"
