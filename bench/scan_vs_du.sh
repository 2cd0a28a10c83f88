# shellcheck shell=bash
# Sourced by the cleaning and software side-by-side scripts, after bench/lib/measure.sh and
# use_measure_run.
# scan_vs_du WARMUPS RUNS DU_COMMAND SCAN_COMMAND [GOAL]: `du -s` and a scan (each a word list, run
# without a shell: `env VAR=value program ...` for a variable) in RUNS alternating rounds, every run
# measured the same way (wall, user + system time, peak resident set of the program itself), every round
# printed, then the medians and the median of the per-round ratios scan / du, against GOAL (the ratio
# aimed at, 1.5 unless given or set in SCAN_VS_DU_TARGET).
scan_vs_du() {
  local json
  json="$(mktemp)"
  paired_runs --warmup "$1" --runs "$2" --ours scan --json "$json" "scan=$4" "du -s=$3"
  python3 - "$json" "${5:-${SCAN_VS_DU_TARGET:-1.5}}" << 'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["runs"]
ratios = [s["wall"] / d["wall"] for s, d in zip(runs["scan"], runs["du -s"]) if d["wall"] > 0]
print(f"scan / du -s, median of the per-round wall ratios: {statistics.median(ratios):.2f} (goal: at most {sys.argv[2]})")
PY
  rm -f "$json"
}
