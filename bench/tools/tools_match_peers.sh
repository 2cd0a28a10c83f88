#!/usr/bin/env bash
# Checks the two measuring tools the side-by-side scripts rely on, on a small tree in a temporary folder:
#  - ref_walk's total equals `du -sB1 -x` on a tree with hard links (in one folder and across folders),
#    symbolic links with long targets (which take a block of their own), a link to a folder (not
#    followed), a sparse file, a named pipe and empty folders, with one thread and with many;
#  - measure_run reports the program's exit status, its peak resident set (a program that touches 64 MiB
#    reports at least that, a tiny one far less: the wrapper's own pages do not count) and its time.
#   tools_match_peers.sh REF_WALK MEASURE_RUN
set -euo pipefail
ref_walk="$1"
measure_run="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

tree="$work/tree"
mkdir -p "$tree"/a/b/c "$tree"/d "$tree"/empty/deeper
head -c 0 /dev/zero > "$tree/zero"
head -c 1 /dev/zero > "$tree/a/one"
head -c 4095 /dev/urandom > "$tree/a/b/almost-a-block"
head -c 4097 /dev/urandom > "$tree/a/b/c/just-over"
head -c $((300 * 1024)) /dev/urandom > "$tree/a/large"
head -c $((64 * 1024)) /dev/urandom > "$tree/d/linked-thrice"
ln "$tree/d/linked-thrice" "$tree/a/second-link"
ln "$tree/d/linked-thrice" "$tree/a/b/c/third-link"
head -c 20000 /dev/urandom > "$tree/d/linked-twice"
ln "$tree/d/linked-twice" "$tree/d/linked-twice-again"
long=$(printf 'x%.0s' $(seq 200))
ln -s "$tree/a/large/../$long" "$tree/d/long-dangling-link"
ln -s "../../../d/$long/../linked-thrice" "$tree/a/b/c/long-link"
ln -s large "$tree/a/short-link"
ln -s "$tree/a" "$tree/d/folder-link"
ln "$tree/a/b/c/long-link" "$tree/d/hard-link-to-a-symlink"
truncate -s 10M "$tree/d/sparse"
head -c 8192 /dev/urandom | dd of="$tree/d/sparse" bs=4096 seek=100 conv=notrunc status=none
mkfifo "$tree/d/pipe"
for i in $(seq 50); do head -c $((i * 97)) /dev/zero > "$tree/a/b/small-$i"; done

if [ "$(stat -c %b "$tree/a/b/c/long-link")" = 0 ]; then
  echo "note: this file system keeps long link targets without blocks; the links add nothing here"
fi
expected=$(du -sB1 -x "$tree" | cut -f1)
for threads in 1 16; do
  got=$("$ref_walk" "$tree" "$threads" | sed -n 's/^bytes=\([0-9]*\).*/\1/p')
  [ "$got" = "$expected" ] || fail "ref_walk with $threads thread(s): $got bytes, du -sB1 -x: $expected"
done
line=$("$ref_walk" "$tree")
case "$line" in
  *" files=58 "*" multi_link_inodes=3") ;;
  *) fail "ref_walk counts: $line (expected files=58 and 3 inodes with several links: two files and a symbolic link)" ;;
esac

report="$work/report"
status=0
"$measure_run" -o "$report" -- sh -c 'exit 3' || status=$?
[ "$status" = 3 ] || fail "measure_run returned $status for a program that exits with 3"
grep -q ' status=3$' "$report" || fail "measure_run reported: $(cat "$report")"
: > "$report"
"$measure_run" -o "$report" -q -- python3 -c 'b = bytearray(64 << 20); print(len(b))'
big=$(sed -n 's/.*maxrss_kib=\([0-9]*\).*/\1/p' "$report")
[ "${big:-0}" -ge $((64 * 1024)) ] || fail "measure_run: a program that touched 64 MiB peaked at ${big:-?} KiB"
: > "$report"
"$measure_run" -o "$report" -- true
small=$(sed -n 's/.*maxrss_kib=\([0-9]*\).*/\1/p' "$report")
[ "${small:-999999}" -lt 8192 ] || fail "measure_run: \`true\` peaked at ${small:-?} KiB"
: > "$report"
"$measure_run" -o "$report" -- sh -c 'i=0; while [ $i -lt 200000 ]; do i=$((i + 1)); done; sleep 0.2'
awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
     END { exit !(v["wall"] >= 0.2 && v["cpu"] > 0.05 && v["cpu"] < v["wall"] + 0.05 &&
                  v["cpu"] - v["user"] - v["sys"] < 1e-5 && v["cpu"] - v["user"] - v["sys"] > -1e-5) }' "$report" ||
  fail "measure_run times: $(cat "$report")"

[ "$failures" = 0 ] && echo "ref_walk equals du -sB1 -x ($expected bytes); measure_run reports status, time and peak"
exit "$((failures > 0))"
