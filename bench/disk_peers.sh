# shellcheck shell=bash
# Shared by the disk benchmark scripts (sourced after `cd` to the source tree, with $BUILD set): the peer
# tools, our programs (never built here), the totals and node counts of a tree, and its removal.

. bench/lib/measure.sh

# need_peers TOOL...: stops when a peer tool is missing, with the packages that bring them.
need_peers() {
  install_hint="apt-get install -y gdu ncdu jdupes rmlint fdupes time python3" require_tools "$@"
}

# export_items: the items (files, folders and links) of an ncdu-format JSON export on standard input, and
# their allocated bytes with a file of several hard links once: "items=N bytes=N".
export_items() {
  python3 -c '
import json, sys
seen, total, items = set(), 0, 0
def walk(item):
    global total, items
    if isinstance(item, list):
        for x in item:
            walk(x)
        return
    items += 1
    if item.get("hlnkc"):
        if (item.get("dev"), item["ino"]) in seen:
            return
        seen.add((item.get("dev"), item["ino"]))
    total += item.get("dsize", 0)
walk(json.load(sys.stdin)[3])
print("items=%d bytes=%d" % (items, total))'
}

# field NAME LINE: the value of NAME=value in a line of such pairs.
field() { sed -n "s/.*\\b$1=\\([0-9-]*\\).*/\\1/p" <<< "$2"; }

# totals_and_nodes TREE: the bytes allocated each tool finds under TREE (gdu's from its own summary: its
# export marks only the later names of a hard-linked file and gives folders no size) and the nodes it
# keeps: Dovrek the nodes of its size tree (bench/tools/dovrek_scan), gdu and ncdu the items of their
# exports (they keep one for every file, folder and link), du and the bare walk none they report.
totals_and_nodes() {
  local tree="$1" ours walk du_total gdu_total gdu_line ncdu_line
  ours=$("$BUILD/bench/dovrek_scan" "$tree")
  walk=$("$BUILD/bench/ref_walk" "$tree")
  du_total=$(du -sB1 -x "$tree" | cut -f1)
  gdu_total=$(gdu -n -p -s -x --no-prefix "$tree" 2> /dev/null | awk '{print $1}')
  gdu_line="bytes=$gdu_total $(gdu -n -x -o - "$tree" 2> /dev/null | export_items | sed 's/ bytes=.*//')"
  ncdu_line=$(ncdu -x -o - "$tree" 2> /dev/null | export_items)
  local ours_bytes
  ours_bytes=$(field bytes "$ours")
  echo "$tree: $(field files "$ours") files, $(field folders "$ours") folders (Dovrek's count)"
  printf "  %-12s %16s %14s %12s  %s\n" "tool" "bytes" "dovrek - this" "nodes kept" "(what the node count is)"
  printf "  %-12s %16s %14s %12s  %s\n" dovrek "$ours_bytes" 0 "$(field nodes "$ours")" "nodes of its size tree"
  printf "  %-12s %16s %14s %12s  %s\n" "ref_walk" "$(field bytes "$walk")" "$((ours_bytes - $(field bytes "$walk")))" \
    0 "keeps no tree"
  printf "  %-12s %16s %14s %12s  %s\n" "du -sB1 -x" "$du_total" "$((ours_bytes - du_total))" "not reported" ""
  printf "  %-12s %16s %14s %12s  %s\n" "gdu -x" "$(field bytes "$gdu_line")" \
    "$((ours_bytes - $(field bytes "$gdu_line")))" "$(field items "$gdu_line")" "items in its export"
  printf "  %-12s %16s %14s %12s  %s\n" "ncdu -x" "$(field bytes "$ncdu_line")" \
    "$((ours_bytes - $(field bytes "$ncdu_line")))" "$(field items "$ncdu_line")" "items in its export"
  if [ "$ours_bytes" = "$du_total" ]; then
    echo "  totals: dovrek equals du -sB1 -x"
  else
    echo "  totals: dovrek DIFFERS from du -sB1 -x by $((ours_bytes - du_total)) bytes"
  fi
}

# remove_tree DIR: deletes a generated tree, its top-level folders in parallel.
remove_tree() {
  [ -d "$1" ] || return 0
  find "$1" -mindepth 1 -maxdepth 1 -print0 | xargs -0 -r -P "$(nproc)" rm -rf
  rm -rf "$1"
}
