# Sourced by the scripts that start the real program: a work folder (at exit the background jobs
# still running are killed and the folder removed), fail(), signal_job, and start_display, which
# starts Xvfb and makes the private folders the program runs with; `run_private CMD... &` runs a
# command in them (it replaces the background shell, so $! is the command's own pid). Waits poll
# every 0.1 s for at most $patience_polls polls (120 s): far above what a loaded two-core machine
# needs.
# Once bash has reaped a job that ended, its id is free and may soon be another process's, so a
# job is signalled only while bash still counts it running.
work=$(mktemp -d)
patience_polls=1200
cleanup() {
  local running
  running=$(jobs -rp)
  [ -z "$running" ] || kill $running 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# signal_job SIGNAL PID: signals a background job of this shell; fails when it has ended.
signal_job() {
  jobs -rp | grep -qx "$2" || return 1
  kill "-$1" "$2"
}

# A display of its own, private folders, no session bus of the caller's.
start_display() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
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
