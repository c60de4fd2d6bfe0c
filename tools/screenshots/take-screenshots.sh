#!/usr/bin/env bash
# Takes the README's screenshots from the real program under Xvfb, with one fake light (umockdev):
# the main window after a first run, the Connections window and the Devices window, opened from the
# application menu as a user does. Needs xdotool and ImageMagick (scripts/install-deps --screenshots).
#   tools/screenshots/take-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
out=$(realpath "${2:-docs}")
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$work/config" "$work/data" "$work/runtime"
chmod 0700 "$work/runtime"
env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  umockdev-wrapper "$build/tools/screenshots/fake-light-run" "$build/src/app/signalcast" >"$work/out" 2>&1 &
pids+=($!)

# Without a window manager every window opens at 0,0 and the menu bar is the main window's top line.
window() { xdotool search --sync --onlyvisible --name "^$1" | head -n 1; }
menu_item() {  # the application menu's n-th entry, counting separators as none
  xdotool mousemove 40 8 click 1
  sleep 0.7
  xdotool mousemove 70 $((29 + 22 * ($1 - 1) + 2)) click 1
}
shot() { sleep 1; import -window "$1" "$out/$2"; echo "$out/$2"; }

main=$(timeout 20 bash -c "$(declare -f window); window Signalcast")
shot "$main" main-window.png
menu_item 4  # Connections…
connections=$(timeout 10 bash -c "$(declare -f window); window Connections")
shot "$connections" connections-window.png
xdotool windowmove "$connections" 700 400
menu_item 5  # Devices…
devices=$(timeout 10 bash -c "$(declare -f window); window Devices")
shot "$devices" devices-window.png
