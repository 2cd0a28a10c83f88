#!/usr/bin/env bash
# One full cleaning scan (user cache rule) of a generated ~/Library/Caches, side by side with `du -s` on
# the same folder in one hyperfine run, and the peak memory of both.
#
# Usage: bench/cleaning_side_by_side.sh [build/bench/bench_cleaning] [data folder]
#   The data folder (default /work/benchdata/cleaning) gets home/Library/Caches with 2,000 application
#   folders of 100 files each (200,000 files, 1 to 4 KiB); it is made once and reused.
set -euo pipefail
bench="$(realpath "${1:-build/bench/bench_cleaning}")"
data="${2:-/work/benchdata/cleaning}"
folders=2000
files_per_folder=100
for tool in hyperfine python3 du /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup-debian.sh installs it)" >&2; exit 1; }
done

home="$data/home"
caches="$home/Library/Caches"
stamp="$data/.complete-$folders-$files_per_folder"
if [ ! -e "$stamp" ]; then
  echo "Generating $((folders * files_per_folder)) files in $folders folders under $caches"
  rm -rf "$data"
  python3 - "$caches" "$folders" "$files_per_folder" <<'PY'
import os, random, sys
root, folders, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(42)
block = os.urandom(4096)
for d in range(folders):
    # Application cache folders, some nested a level deeper, as applications lay them out.
    folder = os.path.join(root, f"com.example.app{d:04d}", "Cache" if d % 3 else "")
    os.makedirs(folder, exist_ok=True)
    for f in range(per):
        with open(os.path.join(folder, f"f{f:03d}.bin"), "wb") as out:
            out.write(block[: rnd.randint(1024, 4096)])
PY
  touch "$stamp"
fi

count=$(find "$caches" -type f | wc -l)
echo "Tree: $count files in $(find "$caches" -mindepth 1 -maxdepth 1 | wc -l) top-level folders"

json="$(mktemp)"
trap 'rm -f "$json"' EXIT
hyperfine --warmup 3 --runs 15 --export-json "$json" \
  -n "du -s" "du -s '$caches'" \
  -n "scan" "NERUL_BENCH_CACHE_HOME='$home' '$bench' --benchmark_filter='^FullScanOnce'"

python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
du, scan = r["du -s"], r["scan"]
print(f"du -s: mean {du['mean']*1000:.1f} ms ± {du['stddev']*1000:.1f}, median {du['median']*1000:.1f} ms")
print(f"scan:  mean {scan['mean']*1000:.1f} ms ± {scan['stddev']*1000:.1f}, median {scan['median']*1000:.1f} ms")
print(f"ratio scan / du (mean): {scan['mean']/du['mean']:.2f}   (median: {scan['median']/du['median']:.2f}; target at most 1.5)")
PY

peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
echo "peak memory (max RSS): du -s $(peak du -s "$caches") KiB; scan $(NERUL_BENCH_CACHE_HOME="$home" peak "$bench" --benchmark_filter='^FullScanOnce') KiB"
