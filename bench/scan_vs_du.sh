# Sourced by the cleaning side-by-side scripts.
# scan_vs_du WARMUPS RUNS DU_COMMAND SCAN_COMMAND [GOAL]: one hyperfine run of `du -s` and of a scan
# (each a shell command line), then both means and medians and their ratio (GOAL: the ratio aimed at, 1.5).
scan_vs_du() {
  local json
  json="$(mktemp)"
  hyperfine --warmup "$1" --runs "$2" --export-json "$json" -n "du -s" "$3" -n "scan" "$4"
  python3 - "$json" "${5:-${SCAN_VS_DU_TARGET:-1.5}}" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
du, scan = r["du -s"], r["scan"]
print(f"du -s: mean {du['mean']*1000:.1f} ms ± {du['stddev']*1000:.1f}, median {du['median']*1000:.1f} ms")
print(f"scan:  mean {scan['mean']*1000:.1f} ms ± {scan['stddev']*1000:.1f}, median {scan['median']*1000:.1f} ms")
print(f"ratio scan / du (mean): {scan['mean']/du['mean']:.2f}   (median: {scan['median']/du['median']:.2f}; target at most {sys.argv[2]})")
PY
  rm -f "$json"
}

# peak COMMAND...: the largest resident set of one run, in KiB.
peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
