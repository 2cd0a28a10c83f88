#!/usr/bin/env bash
# The analyze page against gdu on one generated tree (1,000 folders of 1,000 small files plus 300 large
# files): from the start of a scan to the first painted treemap frame (offscreen, software renderer)
# against `gdu -n`'s wall time, in one side-by-side hyperfine run; then the whole application's resident
# memory with that tree loaded and the treemap shown (started with "debug.autoscan" and "debug.scanPath")
# against gdu's peak. The GUI-thread costs of opening a folder and of a treemap frame on 1,000,000 nodes
# are in build/bench/bench_analyzer.
#   bench/analyze_vs_gdu.sh            (DATA=/work/benchdata BUILD=build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
. bench/disk_peers.sh

need_packages gdu hyperfine time python3
build_tools analyze_first_frame bench_analyzer dovrek
TREE="$DATA/scan-tree"
mkdir -p "$DATA"
echo "Generating $TREE (once)…"
python3 bench/disk_bench_data.py scan-tree "$TREE"
sync

echo "cores: $(nproc), load average: $(cut -d" " -f1-3 /proc/loadavg)"
"$BUILD/bench/analyze_first_frame" "$TREE"
echo "== scan to first treemap frame, warm cache =="
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/analyze-warm.json" \
  -n dovrek "$BUILD/bench/analyze_first_frame $TREE" \
  -n "gdu -n" "gdu -n -p $TREE" >/dev/null
report "$DATA/analyze-warm.json" dovrek

echo "== memory =="
peak_memory "gdu -n" gdu -n -p "$TREE"
# The application itself, offscreen, scanning the tree on its own 2 s after the page is shown; its
# resident memory is read once the scan is journaled and the treemap has been painted.
home=$(mktemp -d)
XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$BUILD/src/App/dovrek" -page analyze -debug.autoscan YES -debug.scanPath "$TREE" >/dev/null 2>&1 &
pid=$!
mkdir -p "$home/run" && chmod 700 "$home/run"
for _ in $(seq 1 600); do
  grep -q "analyze-scan" "$home/data/Nerul/journal.jsonl" 2>/dev/null && break
  sleep 0.1
done
sleep 1 # the page paints the results
printf "%-12s %10s KiB resident (VmRSS), %s KiB peak (VmHWM); of the resident: %s KiB anonymous, %s KiB file pages\n" \
  "dovrek app" "$(awk '/VmRSS/ {print $2}' /proc/$pid/status)" "$(awk '/VmHWM/ {print $2}' /proc/$pid/status)" \
  "$(awk '/RssAnon/ {print $2}' /proc/$pid/status)" "$(awk '/RssFile/ {print $2}' /proc/$pid/status)"
grep "analyze-scan" "$home/data/Nerul/journal.jsonl" | tail -1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
rm -rf "$home"

echo "== GUI-thread work on 1,000,000 nodes =="
"$BUILD/bench/bench_analyzer" 2>/dev/null | grep -E "^BM_"
echo "load average at the end: $(cut -d" " -f1-3 /proc/loadavg)"
