#!/usr/bin/env bash
# One full cleaning scan (the whole catalogue; the user cache rule finds the items) of a generated
# ~/Library/Caches, side by side with `du -s` on the same folder in alternating rounds, every run measured
# the same way (wall, user + system time and peak resident set of the program itself; bench/lib).
#
# Usage: [RUNS=15] bench/cleaning_side_by_side.sh [build/bench/bench_cleaning] [data folder]
#   The data folder (default /work/benchdata/cleaning) gets home/Library/Caches with 2,000 application
#   folders of 100 files each (200,000 files, 1 to 4 KiB); it is made once and reused.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib/measure.sh"
. "$here/scan_vs_du.sh"
bench="${1:-$here/../build/bench/bench_cleaning}"
data="${2:-/work/benchdata/cleaning}"
folders=2000
files_per_folder=100
require_tools python3 du
need_binary "$bench" bench_cleaning
use_measure_run "$(dirname "$(dirname "$bench")")"
bench="$(realpath "$bench")"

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

# The scan runs the whole catalogue; its temporary-files rule gets an empty temporary folder of its own, so
# whatever lies in this machine's /tmp does not count.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
scan_vs_du 3 "${RUNS:-15}" "du -s $(printf %q "$caches")" \
  "env NERUL_BENCH_CACHE_HOME=$(printf %q "$home") TMPDIR=$(printf %q "$tmp/") $(printf %q "$bench") --benchmark_filter=^FullScanOnce"
