#!/usr/bin/env bash
# Runs a command with HOME and the XDG folders (config, data, cache, state) in a fresh, empty temporary
# folder, and fails when anything appears there: a test keeps every store, journal, history and cache it
# uses in a folder of its own, so running the tests never writes into the home of whoever runs them. The
# one thing let through belongs to the test harness, not to Dovrek: Qt's QML disk cache of the components
# a test makes from QML text ("<cache>/<test program>/qmlcache"). Turning that cache off
# (QML_DISABLE_DISK_CACHE=1) is no way round it: it also sets aside the compiled QML the application runs.
#
# Usage: scripts/with_empty_home.sh command [argument…]   (the command's exit status, or 1 when it passed
# but left something in the home)
set -euo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/dovrek-empty-home.XXXXXX")
trap 'chmod -R u+rwx "$home" 2> /dev/null; rm -rf "$home"' EXIT
status=0
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
  "$@" || status=$?
for qmlcache in "$home"/.cache/*/qmlcache; do
  [ -d "$qmlcache" ] || continue
  rm -rf "$qmlcache"
  rmdir "${qmlcache%/qmlcache}" 2> /dev/null || true
done
rmdir "$home/.cache" 2> /dev/null || true
left=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
  echo "the run wrote into the home folder it was given; tests must use folders of their own:" >&2
  sed 's|^\./|  ~/|' <<< "$left" >&2
  [ "$status" != 0 ] || status=1
fi
exit "$status"
