#!/usr/bin/env bash
# Times the disk scanner against gdu, du, ncdu and a bare parallel walk (getdents64 + statx, no tree)
# on one generated tree: 1,000 folders of 1,000 small files plus 300 large files. One side-by-side
# hyperfine run with a warm page cache, then one with a cold cache when the page cache can be dropped.
# First the totals: ours, du -sB1 -x, gdu and ncdu must all read the same bytes allocated (folders'
# own blocks included, each file with several hard links once).
#   bench/bench_disk_scan.sh            (DATA=/work/benchdata BUILD=build by default)
#   KEEP=1 keeps the generated tree; otherwise it is removed at the end.
#   COLD_RUNS=0 skips the cold-cache run (the page cache is left alone).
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

# ncdu_total: the allocated bytes of an ncdu JSON export on standard input, hard links once.
ncdu_json_total() {
  python3 -c '
import json, sys
seen, total = set(), 0
def walk(item):
    global total
    if isinstance(item, list):
        for x in item:
            walk(x)
        return
    if item.get("hlnkc"):
        if item["ino"] in seen:
            return
        seen.add(item["ino"])
    total += item.get("dsize", 0)
walk(json.load(sys.stdin)[3])
print(total)'
}

echo "cores: $(nproc)   load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== totals (bytes allocated) =="
ours_line=$("$BUILD/bench/dovrek_scan" "$TREE")
echo "$ours_line"
ours=$(sed -n 's/^bytes=\([0-9]*\).*/\1/p' <<<"$ours_line")
du_total=$(du -sB1 -x "$TREE" | cut -f1)
gdu_total=$(gdu -n -p -s -x --no-prefix "$TREE" | awk '{print $1}')
ncdu_total=$(ncdu -x -o - "$TREE" | ncdu_json_total)
printf "%-14s %16s %14s\n" "tool" "bytes" "ours - this"
for t in "dovrek:$ours" "du -sB1 -x:$du_total" "gdu -x:$gdu_total" "ncdu -x:$ncdu_total"; do
  printf "%-14s %16s %14s\n" "${t%%:*}" "${t##*:}" "$((ours - ${t##*:}))"
done
if [ "$ours" = "$du_total" ]; then echo "totals: dovrek equals du -sB1 -x"; else echo "totals: dovrek DIFFERS from du -sB1 -x"; fi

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
