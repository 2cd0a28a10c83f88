#!/usr/bin/env bash
# One full cleaning scan with every rule of the catalogue over a generated home that holds each rule's
# locations in both layouts, ~/Library and its Linux twins (bench/generate_rules_home.py: about 410,000
# files, a code folder of 50 git repositories with their build folders), side by side with `du -s` over
# the same locations in alternating rounds, every run measured the same way (wall, user + system time and
# peak resident set of the program itself, children included; bench/lib). The scan's time includes every
# git question the build-artifacts rule asks (the git processes are its children, counted in its time).
#
# Usage: [RUNS=10] bench/rules_side_by_side.sh [build/bench/bench_cleaning] [data folder] [temporary folder]
#   The data folder (default /work/benchdata/rules) gets home/; the temporary folder (default
#   /tmp/nerul-bench-rules-tmp) holds what the temporary-files rule reads. It lies below /tmp because the
#   path-safety gate admits temporary items only in the system's temporary areas. Both are made once and
#   reused; either missing makes both anew.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../build/bench/bench_cleaning}"
data="${2:-/work/benchdata/rules}"
tmp="${3:-/tmp/nerul-bench-rules-tmp}"
. "$here/lib/measure.sh"
. "$here/scan_vs_du.sh"
require_tools python3 du git
need_binary "$bench" bench_cleaning
use_measure_run "$(dirname "$(dirname "$bench")")"
bench="$(realpath "$bench")"

home="$data/home"
version=2
if [ ! -e "$data/.complete-$version" ] || [ ! -e "$tmp/.complete-$version" ]; then
  echo "Generating the home under $home and the temporary folder $tmp"
  rm -rf "$data" "$tmp"
  mkdir -p "$home" "$tmp"
  python3 "$here/generate_rules_home.py" "$home" "$tmp"
  touch "$data/.complete-$version"
  # The stamp of the temporary folder is itself an entry of it: keep it tiny so no rule offers it.
  touch "$tmp/.complete-$version"
fi

echo "Home: $(find "$home" -type f | wc -l) files; temporary folder: $(find "$tmp" -type f | wc -l) files;" \
  "git repositories: $(find "$home" -maxdepth 3 -name .git | wc -l)"

scan=(env "NERUL_BENCH_CACHE_HOME=$home" "TMPDIR=$tmp/" "$bench" --benchmark_filter='^FullScanOnce')
echo "One scan (items and bytes it offers):"
"${scan[@]}" 2>/dev/null | grep FullScanOnce || true

SCAN_VS_DU_TARGET=1.2 scan_vs_du 2 "${RUNS:-10}" "du -s $(printf %q "$home") $(printf %q "$tmp")" \
  "env NERUL_BENCH_CACHE_HOME=$(printf %q "$home") TMPDIR=$(printf %q "$tmp/") $(printf %q "$bench") --benchmark_filter=^FullScanOnce"
