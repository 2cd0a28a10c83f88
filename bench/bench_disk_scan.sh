#!/usr/bin/env bash
# Times the disk scanner against gdu, du, ncdu and a bare parallel walk (getdents64 + statx, no tree) on
# two generated trees:
#   - small files: SMALL_FOLDERS folders (default 1,000) of 1,000 small files plus 300 large files, hard
#     links and symbolic links with long targets: the scanner keeps a node only for folders and large files;
#   - large files: LARGE_FILES files (default 20,000) of 256 to 320 KiB: every file keeps a node.
# For each tree, first the totals (Dovrek, du -sB1 -x, gdu, ncdu and the bare walk must all read the same
# bytes allocated: folders' and links' own blocks included, a file with several hard links once) and the
# nodes each tool keeps; then RUNS alternating rounds with a warm page cache and, when COLD_RUNS > 0 and
# the page cache can be dropped, COLD_RUNS rounds of Dovrek and gdu with a cold one. Every run is measured
# the same way (bench/lib/paired_runs.py): wall, user + system time and peak resident set of the
# program itself, every round printed, with the median of the per-round ratios.
#   [DATA=/work/benchdata] [BUILD=build] [RUNS=5] [COLD_RUNS=3] [SMALL_FOLDERS=1000] [LARGE_FILES=20000] \
#     [KEEP=1] bench/bench_disk_scan.sh
#   KEEP=1 keeps the generated trees; otherwise they are removed at the end. COLD_RUNS=0 leaves the page
#   cache alone (a machine shared with other work).
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
COLD_RUNS=${COLD_RUNS:-3}
LARGE_FILES=${LARGE_FILES:-20000}
SMALL_FOLDERS=${SMALL_FOLDERS:-1000}
. bench/disk_peers.sh

need_peers gdu ncdu du python3
use_measure_run "$BUILD"
need_binary "$BUILD/bench/dovrek_scan" dovrek_scan
need_binary "$BUILD/bench/ref_walk" ref_walk
need_binary "$BUILD/bench/bench_disk" bench_disk
mkdir -p "$DATA"
SMALL="$DATA/scan-tree"
LARGE="$DATA/large-tree"
echo "Generating $SMALL ($SMALL_FOLDERS folders of 1,000 small files) and $LARGE ($LARGE_FILES large files) when missing…"
python3 bench/disk_bench_data.py scan-tree "$SMALL" "$SMALL_FOLDERS"
python3 bench/disk_bench_data.py large-tree "$LARGE" "$LARGE_FILES"
sync # no write-back of the new trees during the timings
echo "cores: $(nproc); load average at the start: $(load_average)"

for tree in "$SMALL" "$LARGE"; do
  echo
  echo "== $(basename "$tree"): totals (bytes allocated) and nodes kept =="
  totals_and_nodes "$tree"
  t=$(printf %q "$tree")
  cmds=(dovrek="$BUILD/bench/dovrek_scan $t"
        ref_walk="$BUILD/bench/ref_walk $t"
        "gdu -n=gdu -n -p $t"
        "du -s=du -s $t"
        "ncdu -o=ncdu -o /dev/null $t")
  echo "== $(basename "$tree"): warm page cache, $RUNS alternating rounds =="
  paired_runs --runs "$RUNS" "${cmds[@]}"
  if [ "$COLD_RUNS" -gt 0 ] && can_drop_caches; then
    echo "== $(basename "$tree"): cold page cache, $COLD_RUNS alternating rounds =="
    paired_runs --cold --runs "$COLD_RUNS" "${cmds[0]}" "${cmds[2]}"
  else
    echo "(no cold rounds: COLD_RUNS=0, or the page cache cannot be dropped here)"
  fi
done

echo
echo "tree memory (1,000 folders of 1,000 nodes):"
"$BUILD/bench/bench_disk" --benchmark_filter=BM_TreeBytesPerNode 2> /dev/null | grep -o "bytes_per_node=[0-9.]*.*"
echo "load average at the end: $(load_average)"

[ "${KEEP:-0}" = 1 ] || { remove_tree "$SMALL"; remove_tree "$LARGE"; }
