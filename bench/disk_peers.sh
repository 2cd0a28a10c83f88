# Shared by the disk benchmark scripts: installs missing peer tools from Debian, builds our programs,
# and prints a hyperfine JSON export as a table of means with ratios against our command.

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_tools() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$BUILD" --target "$@" >/dev/null
}

can_drop_caches() {
  [ -w /proc/sys/vm/drop_caches ] && (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null
}

# report JSON OURS_NAME: one line per command with its mean, and our mean divided by it.
report() {
  python3 - "$1" "$2" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours = next(r for r in results if r["command"] == sys.argv[2])
print("%-12s %10s %10s %12s" % ("command", "mean s", "stddev", "ours/this"))
for r in results:
    print("%-12s %10.3f %10.3f %12.3f" % (r["command"], r["mean"], r["stddev"] or 0.0, ours["mean"] / r["mean"]))
PY
}

# time_warm_and_cold LABEL COLD_RUNS COLD_ARGS HYPERFINE_ARGS...: one hyperfine run of the named commands
# with a warm page cache (RUNS runs), then, when the page cache can be dropped, COLD_RUNS runs with a cold
# one over the first COLD_ARGS of the arguments (all of them when 0); each reported against "dovrek".
# COLD_RUNS 0 leaves the page cache alone (a machine shared with other work).
time_warm_and_cold() {
  local label=$1 cold_runs=$2 cold_args=$3
  shift 3
  local cmds=("$@")
  [ "$cold_args" -gt 0 ] || cold_args=${#cmds[@]}
  echo "== warm cache =="
  hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$DATA/$label-warm.json" "${cmds[@]}" >/dev/null
  report "$DATA/$label-warm.json" dovrek
  if [ "$cold_runs" -gt 0 ] && can_drop_caches; then
    echo "== cold cache =="
    hyperfine -N --runs "$cold_runs" --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'" \
      --export-json "$DATA/$label-cold.json" "${cmds[@]:0:$cold_args}" >/dev/null
    report "$DATA/$label-cold.json" dovrek
  else
    echo "(no cold run: COLD_RUNS=0, or the page cache cannot be dropped here)"
  fi
}

# peak_memory NAME COMMAND...: the largest resident set of one run, in KiB.
peak_memory() {
  local name=$1
  shift
  local out
  out=$(mktemp)
  /usr/bin/time -o "$out" -f "%M" "$@" >/dev/null 2>/dev/null || true
  printf "%-12s %10s KiB peak resident\n" "$name" "$(tail -1 "$out")"
  rm -f "$out"
}

# remove_tree DIR: deletes a generated tree, its top-level folders in parallel.
remove_tree() {
  [ -d "$1" ] || return 0
  find "$1" -mindepth 1 -maxdepth 1 -print0 | xargs -0 -r -P "$(nproc)" rm -rf
  rm -rf "$1"
}
