# shellcheck shell=bash
# Shared by the benchmark scripts that start programs in a private desktop session.

. "$(dirname "${BASH_SOURCE[0]}")/measure.sh"

# In the inner run of rerun_in_private_desktop: standard error back to the caller's, away from the bus's.
if [ "${BENCH_STDERR_FD:-}" = 5 ] && [ -e /proc/self/fd/5 ]; then
  exec 2>&5 5>&-
  unset BENCH_STDERR_FD
fi

# A scratch folder ($work) and a list for the processes the script starts ($pids): on exit the processes
# are stopped and the folder removed.
scratch_session() {
  work=$(mktemp -d)
  pids=()
  fillers=()
  trap scratch_cleanup EXIT
}
scratch_cleanup() {
  drain_processes
  # Children first: a `dbus-run-session` whose program ends stops its bus; one that is killed leaves it.
  local p children=0
  for p in "${pids[@]}"; do pkill -P "$p" 2> /dev/null && children=1; done
  [ "$children" = 1 ] && sleep 1
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  exec 3>&- 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}

# A throw-away home with its XDG folders and a private runtime folder, exported; sets $home.
throwaway_home() {
  home=$(mktemp -d)
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
  XDG_RUNTIME_DIR="$home/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  export NO_AT_BRIDGE=1 GTK_A11Y=none
}

# The number of processes on this machine now.
process_count() { ls -1 /proc | grep -c '^[1-9]' || true; }

# Starts idle `sleep` processes (owned by "nobody" when run as root, as ordinary user processes) until the
# machine has about $1 processes; none when it has that many already. Their ids go to $fillers.
fill_processes() {
  local want="$1" have n
  have=$(process_count)
  n=$((want - have))
  while [ "$n" -gt 0 ]; do
    if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups sleep 100000 & else sleep 100000 & fi
    fillers+=("$!")
    n=$((n - 1))
  done
}

# Stops the processes `fill_processes` started, all in one call.
drain_processes() {
  [ "${#fillers[@]}" -gt 0 ] || return 0
  kill "${fillers[@]}" 2> /dev/null || true
  wait "${fillers[@]}" 2> /dev/null || true
  fillers=()
}

# Runs the calling script again inside a private X server (Xvfb, screen $2 such as 1440x900x24) and its own
# D-Bus session, with the variable named $1 set to 1 so the script knows it is the inner run; the bus
# daemon's own remarks go to $3 (/dev/null by default), the inner run's standard error to this one's.
# Returns the inner run's status; the server stops afterwards.
rerun_in_private_desktop() {
  local flag="$1" screen="$2" bus_log="${3:-/dev/null}" dir xvfb status=0
  dir=$(mktemp -d)
  exec 4> "$dir/display"
  Xvfb -displayfd 4 -nolisten tcp -screen 0 "$screen" > /dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  exec 5>&2
  env "$flag=1" BENCH_STDERR_FD=5 DISPLAY=":$(head -1 "$dir/display")" dbus-run-session -- "$0" 2> "$bus_log" ||
    status=$?
  exec 5>&-
  kill "$xvfb" 2> /dev/null || true
  wait "$xvfb" 2> /dev/null || true
  exec 4>&-
  rm -rf "$dir"
  return "$status"
}

# Inside that desktop: a throw-away home (throwaway_home), openbox and the stand-in tray host at $standin,
# waited for until it watches for items. Whatever the script adds to $pids is stopped on exit with them.
start_desktop_with_tray() {
  throwaway_home
  pids=()
  trap desktop_cleanup EXIT
  openbox > /dev/null 2>&1 &
  pids+=("$!")
  "$standin" > "$home/host.log" 2> /dev/null &
  pids+=("$!")
  for _ in $(seq 100); do grep -q '^Watching' "$home/host.log" && break; sleep 0.05; done
  grep -q '^Watching' "$home/host.log" || { echo "the stand-in tray did not start" >&2; exit 1; }
}
desktop_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$home"
}

# main_window PID [TRIES]: the largest viewable top-level window of process PID (its main window, not a
# widget or panel it may also show), looked for every 0.1 s up to TRIES times (300); empty when none.
main_window() {
  local pid="$1" tries="${2:-300}" w best="" area best_area=0
  for _ in $(seq "$tries"); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null || true); do
      area=$(xwininfo -id "$w" 2> /dev/null | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w * h }')
      if [ "${area:-0}" -gt "$best_area" ]; then best=$w best_area=$area; fi
    done
    [ -n "$best" ] && break
    sleep 0.1
  done
  echo "$best"
}
