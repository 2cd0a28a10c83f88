#!/usr/bin/env bash
# The software engines side by side with peer tools, in one run:
#  1. discovery plus the footprint of COUNT generated bundles (FILES files each), measured 8 at a time,
#     against `du -s` over the same bundles (goal: at most 1.2 times du);
#  2. discovery of this machine's desktop applications (package owners in one dpkg-query call) against
#     `find` listing the same folders.
#   bench/applications_vs_peers.sh BUILD_DIR [COUNT [FILES]]
set -euo pipefail
build="${1:-build}"
count="${2:-300}"
files="${3:-10000}"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$build/bench/dovrek_inventory"
[[ -x "$tool" ]] || { echo "build $tool first" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
echo "== generating $count bundles of $files files in $data"
time python3 "$here/generate_app_bundles.py" "$data" "$count" "$files"
sync

echo "== discovery and sizes of the bundles vs du -s (warm cache)"
# shellcheck source=scan_vs_du.sh
source "$here/scan_vs_du.sh"
scan_vs_du 1 5 "du -s $data/*.app > /dev/null" "$tool --bundles $data > /dev/null" 1.2
"$tool" --bundles "$data"
du -sb "$data" | awk '{print "du -sb total bytes (folders included): " $1}'

echo "== this machine's desktop applications vs find over the same folders"
folders=()
IFS=: read -r -a dirs <<< "${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}" "${XDG_DATA_HOME:-$HOME/.local/share}/flatpak/exports/share" /var/lib/flatpak/exports/share; do
  if [[ -d "$d/applications" ]]; then folders+=("$d/applications"); fi
done
hyperfine --warmup 1 --runs 10 \
  -n "find" "find ${folders[*]} -name '*.desktop' > /dev/null" \
  -n "dovrek discovery" "$tool --no-sizes > /dev/null"
