#!/usr/bin/env bash
# Times the disk scanner against gdu, du, ncdu and a bare parallel walk (getdents64 + statx, no tree)
# on one generated tree: 1,000 folders of 1,000 small files plus 300 large files. One side-by-side
# hyperfine run with a warm page cache, then one with a cold cache when the page cache can be dropped.
#   bench/bench_disk_scan.sh            (DATA=/work/benchdata BUILD=build by default)
#   KEEP=1 keeps the generated tree; otherwise it is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
. bench/disk_peers.sh

need_packages gdu ncdu hyperfine time python3
build_tools dovrek_scan ref_walk bench_disk
TREE="$DATA/scan-tree"
mkdir -p "$DATA"
echo "Generating $TREE (once)…"
python3 bench/disk_bench_data.py scan-tree "$TREE"
sync # no write-back of the new tree during the timings

echo "cores: $(nproc)"
"$BUILD/bench/dovrek_scan" "$TREE"
cmds=(-n dovrek "$BUILD/bench/dovrek_scan $TREE"
      -n ref_walk "$BUILD/bench/ref_walk $TREE"
      -n "gdu -n" "gdu -n -p $TREE"
      -n "du -s" "du -s $TREE"
      -n "ncdu -o" "ncdu -o /dev/null $TREE")

time_warm_and_cold scan "${COLD_RUNS:-3}" 0 "${cmds[@]}"

echo "== memory =="
peak_memory dovrek "$BUILD/bench/dovrek_scan" "$TREE"
peak_memory ref_walk "$BUILD/bench/ref_walk" "$TREE"
peak_memory "gdu -n" gdu -n -p "$TREE"
peak_memory "du -s" du -s "$TREE"
peak_memory "ncdu -o" ncdu -o /dev/null "$TREE"
echo "tree memory (1,000 folders of 1,000 nodes):"
"$BUILD/bench/bench_disk" --benchmark_filter=BM_TreeBytesPerNode 2>/dev/null | grep -o "bytes_per_node=[0-9.]*.*"

[ "${KEEP:-0}" = 1 ] || remove_tree "$TREE"
