#!/usr/bin/env bash
# Times the duplicate search (scan, then search with no minimum size) against jdupes, rmlint and fdupes
# on one generated tree of 15,000+ files and 6 GB: known duplicate sets, files of equal length that
# differ only in the middle, and hard links. First checks that every tool finds exactly the expected
# sets (compared by file identity, so hard links to one file are one member), then times the tools in
# alternating rounds with a warm page cache and, when it can be dropped, with a cold one: each tool's
# wall time, processor time (user + system) and peak resident set, and the ratios to jdupes.
#   bench/bench_disk_dupes.sh    (DATA=/work/benchdata BUILD=build RUNS=5 COLD_RUNS=3 by default;
#                                 KEEP=1 keeps the tree)
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
COLD_RUNS=${COLD_RUNS:-3}
. bench/disk_peers.sh

need_packages jdupes rmlint fdupes time python3
build_tools dovrek_dupes
TREE="$DATA/dupe-tree"
mkdir -p "$DATA"
echo "Generating $TREE (once)…"
python3 bench/disk_bench_data.py dupe-tree "$TREE"
sync # no write-back of the new tree during the timings
echo "cores: $(nproc); files: $(find "$TREE" -type f | wc -l); bytes: $(du -sb "$TREE" | cut -f1)"

echo "== identical sets =="
"$BUILD/bench/dovrek_dupes" "$TREE" >"$DATA/dupes-dovrek.txt" 2>/dev/null
jdupes -r -q "$TREE" >"$DATA/dupes-jdupes.txt" 2>/dev/null
rmlint -o fdupes "$TREE" >"$DATA/dupes-rmlint.txt" 2>/dev/null
fdupes -r -q "$TREE" >"$DATA/dupes-fdupes.txt" 2>/dev/null
python3 bench/disk_compare_groups.py "$TREE.expected" "$DATA"/dupes-{dovrek,jdupes,rmlint,fdupes}.txt

echo "== warm cache: $RUNS alternating rounds =="
python3 bench/disk_paired_runs.py --runs "$RUNS" \
  dovrek="$BUILD/bench/dovrek_dupes $TREE" jdupes="jdupes -r -q $TREE" \
  rmlint="rmlint -o fdupes $TREE" fdupes="fdupes -r -q $TREE"

# Cold runs only for dovrek and jdupes (the fastest peer); COLD_RUNS=0 leaves them out.
if [ "$COLD_RUNS" -eq 0 ]; then
  :
elif can_drop_caches; then
  echo "== cold cache: $COLD_RUNS alternating rounds, page cache dropped before every run =="
  python3 bench/disk_paired_runs.py --cold --runs "$COLD_RUNS" \
    dovrek="$BUILD/bench/dovrek_dupes $TREE" jdupes="jdupes -r -q $TREE"
else
  echo "(the page cache cannot be dropped here: no cold runs)"
fi

[ "${KEEP:-0}" = 1 ] || { remove_tree "$TREE"; rm -f "$TREE.expected"; }
