# Sourced by the scripts that start the real program: a work folder removed at exit with every
# process listed in pids, fail(), and start_display, which starts Xvfb and makes the private
# folders the program runs with; `run_private CMD... &` runs a command in them (it replaces the
# background shell, so $! is the command's own pid). Waits poll every 0.1 s for at most
# $patience_polls polls (120 s): far above what a loaded two-core machine needs.
work=$(mktemp -d)
patience_polls=1200
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A display of its own, private folders, no session bus of the caller's.
start_display() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq "$patience_polls"); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  mkdir -p "$work/config" "$work/data" "$work/state" "$work/home" "$work/runtime"
  chmod 0700 "$work/runtime"
  log=$work/state/signalcast/OcDebugLog.txt
}

run_private() {
  exec env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM DISPLAY=":$(cat "$work/display")" \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
    XDG_RUNTIME_DIR="$work/runtime" "$@"
}
