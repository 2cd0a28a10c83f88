#!/usr/bin/env bash
# Times the duplicate search (scan, then search with no minimum size) against jdupes, rmlint and fdupes
# on one generated tree of 15,000+ files and 3+ GB: known duplicate sets, files of equal length that
# differ only in the middle, and hard links. First checks that every tool finds exactly the expected
# sets (compared by file identity, so hard links to one file are one member), then one side-by-side
# hyperfine run with a warm page cache and one with a cold cache when it can be dropped.
#   bench/bench_disk_dupes.sh           (DATA=/work/benchdata BUILD=build by default; KEEP=1 keeps the tree)
set -euo pipefail
cd "$(dirname "$0")/.."
DATA=${DATA:-/work/benchdata}
BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
. bench/disk_peers.sh

need_packages jdupes rmlint fdupes hyperfine time python3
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

cmds=(-n dovrek "$BUILD/bench/dovrek_dupes $TREE"
      -n "jdupes -r" "jdupes -r -q $TREE"
      -n rmlint "rmlint -o fdupes $TREE"
      -n "fdupes -r" "fdupes -r -q $TREE")

# Cold runs only for dovrek and jdupes -r (the fastest peer).
time_warm_and_cold dupes "${COLD_RUNS:-2}" 6 "${cmds[@]}"

echo "== memory =="
peak_memory dovrek "$BUILD/bench/dovrek_dupes" "$TREE"
peak_memory "jdupes -r" jdupes -r -q "$TREE"

[ "${KEEP:-0}" = 1 ] || { remove_tree "$TREE"; rm -f "$TREE.expected"; }
