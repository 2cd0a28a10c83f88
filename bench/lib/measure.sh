# shellcheck shell=bash
# Shared by the side-by-side benchmark scripts: they find the programs they time (and never build them),
# print the load average, and run every program the same way through bench/lib/paired_runs.py and the
# measure_run wrapper (wall time, user + system time and peak resident set from the program's own
# resource usage).

bench_lib="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Stops with "missing: <tool>" (and $install_hint, when set) unless every argument is a command or an
# executable file.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" > /dev/null 2>&1 && [ ! -x "$tool" ]; then
      echo "missing: $tool${install_hint:+ ($install_hint)}" >&2
      exit 1
    fi
  done
}

# need_binary PATH TARGET: stops with a clear message when the program of ours at PATH is missing (the
# scripts never build: TARGET says what to build), else says which binary is used.
need_binary() {
  local path="$1" target="$2"
  if [ ! -x "$path" ]; then
    echo "missing: $path; build it first (cmake --build <build dir> --target $target); this script does not build" >&2
    exit 1
  fi
  echo "using $path (built $(date -r "$path" '+%Y-%m-%d %H:%M'))"
}

# use_measure_run BUILD_DIR: the wrapper every run goes through ($measure_run).
use_measure_run() {
  measure_run="$1/bench/measure_run"
  need_binary "$measure_run" measure_run
}

# The load average over 1, 5 and 15 minutes.
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# paired_runs [--runs N] [--warmup N] [--cold] [--ours NAME] [--json FILE] NAME=COMMAND...: alternating
# rounds, every pair printed, then the medians and the median of the per-round ratios (paired_runs.py).
paired_runs() { python3 "$bench_lib/paired_runs.py" --measure "$measure_run" "$@"; }

# can_drop_caches: whether this process may drop the page cache (root), after dropping it once.
can_drop_caches() {
  [ -w /proc/sys/vm/drop_caches ] && (sync && echo 3 > /proc/sys/vm/drop_caches) 2> /dev/null
}
