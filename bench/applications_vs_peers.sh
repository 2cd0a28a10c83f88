#!/usr/bin/env bash
# The software engines side by side with peer tools, in alternating rounds, every run measured the same
# way (wall, user + system time and peak resident set of the program itself; bench/lib):
#  1. discovery plus the footprint of COUNT generated bundles (FILES files each), measured 8 at a time,
#     against `du -s` over the same bundles (goal: at most 1.2 times du);
#  2. discovery of this machine's desktop applications (package owners in one dpkg-query call, whose
#     cost is counted in ours) against `find` listing the same folders.
#   [RUNS=5] bench/applications_vs_peers.sh [BUILD_DIR [COUNT [FILES]]]   (build, 300, 10000 by default)
set -euo pipefail
build="${1:-build}"
count="${2:-300}"
files="${3:-10000}"
here="$(cd "$(dirname "$0")" && pwd)"
runs="${RUNS:-5}"
. "$here/lib/measure.sh"
. "$here/scan_vs_du.sh"
require_tools python3 du find
tool="$build/bench/dovrek_inventory"
need_binary "$tool" dovrek_inventory
use_measure_run "$build"

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
echo "== generating $count bundles of $files files in $data"
python3 "$here/generate_app_bundles.py" "$data" "$count" "$files"
sync
echo "load average at the start: $(load_average)"

echo "== discovery and sizes of the bundles vs du -s (warm cache)"
bundles=$(printf '%q ' "$data"/*.app)
scan_vs_du 1 "$runs" "du -s $bundles" "$(printf %q "$tool") --bundles $(printf %q "$data")" 1.2
"$tool" --bundles "$data"
du -sb "$data" | awk '{print "du -sb total bytes (folders included): " $1}'

echo "== this machine's desktop applications vs find over the same folders"
folders=()
IFS=: read -r -a dirs <<< "${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}" "${XDG_DATA_HOME:-$HOME/.local/share}/flatpak/exports/share" /var/lib/flatpak/exports/share; do
  if [[ -d "$d/applications" ]]; then folders+=("$d/applications"); fi
done
paired_runs --warmup 1 --runs "$runs" --ours "dovrek discovery" \
  "find=find $(printf '%q ' "${folders[@]}") -name *.desktop" \
  "dovrek discovery=$(printf %q "$tool") --no-sizes"
