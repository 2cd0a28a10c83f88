#!/usr/bin/env bash
# Times the duplicate search (scan, then search with no minimum size) against jdupes, rmlint and fdupes
# on one generated tree of 15,000+ files and 6 GB: known duplicate sets, files of equal length that
# differ only in the middle, and hard links. First checks that every tool finds exactly the expected
# sets (compared by file identity, so hard links to one file are one member), then times the tools in
# alternating rounds with a warm page cache and, when it can be dropped, with a cold one, every run
# measured the same way (bench/lib/paired_runs.py): wall time, processor time (user + system) and peak
# resident set of the program itself, every round printed, and the median of the per-round ratios of
# Dovrek to each tool.
#   [DATA=/work/benchdata] [BUILD=build] [RUNS=5] [COLD_RUNS=3] [KEEP=1] bench/bench_disk_dupes.sh
#   KEEP=1 keeps the tree; COLD_RUNS=0 leaves the page cache alone (a machine shared with other work).
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
COLD_RUNS=${COLD_RUNS:-3}
. bench/disk_peers.sh

need_peers jdupes rmlint fdupes python3
use_measure_run "$BUILD"
need_binary "$BUILD/bench/dovrek_dupes" dovrek_dupes
TREE="$DATA/dupe-tree"
mkdir -p "$DATA"
echo "Generating $TREE (once)…"
python3 bench/disk_bench_data.py dupe-tree "$TREE"
sync # no write-back of the new tree during the timings
echo "cores: $(nproc); files: $(find "$TREE" -type f | wc -l); bytes: $(du -sb "$TREE" | cut -f1)"
t=$(printf %q "$TREE")

echo "== identical sets =="
"$BUILD/bench/dovrek_dupes" "$TREE" >"$DATA/dupes-dovrek.txt" 2>/dev/null
jdupes -r -q "$TREE" >"$DATA/dupes-jdupes.txt" 2>/dev/null
rmlint -o fdupes "$TREE" >"$DATA/dupes-rmlint.txt" 2>/dev/null
fdupes -r -q "$TREE" >"$DATA/dupes-fdupes.txt" 2>/dev/null
python3 bench/disk_compare_groups.py "$TREE.expected" "$DATA"/dupes-{dovrek,jdupes,rmlint,fdupes}.txt

echo "== warm cache: $RUNS alternating rounds =="
paired_runs --runs "$RUNS" \
  dovrek="$BUILD/bench/dovrek_dupes $t" jdupes="jdupes -r -q $t" \
  rmlint="rmlint -o fdupes $t" fdupes="fdupes -r -q $t"

# Cold runs only for dovrek and jdupes (the fastest peer); COLD_RUNS=0 leaves them out.
if [ "$COLD_RUNS" -eq 0 ]; then
  :
elif can_drop_caches; then
  echo "== cold cache: $COLD_RUNS alternating rounds, page cache dropped before every run =="
  paired_runs --cold --runs "$COLD_RUNS" \
    dovrek="$BUILD/bench/dovrek_dupes $t" jdupes="jdupes -r -q $t"
else
  echo "(the page cache cannot be dropped here: no cold runs)"
fi

echo "load average at the end: $(load_average)"
[ "${KEEP:-0}" = 1 ] || { remove_tree "$TREE"; rm -f "$TREE.expected"; }
