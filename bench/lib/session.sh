# Shared by the benchmark scripts that start programs in a private desktop session.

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
