#!/usr/bin/env bash
# Takes the README's screenshots from the real program under Xvfb, with one fake light (umockdev):
# the main window after a first run, the Connections window, the Devices window and an alert (the
# update options refusing a number of days out of range), opened from the application menu as a
# user does. Needs xdotool and ImageMagick (scripts/install-deps --screenshots).
#   tools/screenshots/take-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:-build}")
out=$(realpath "${2:-docs}")
source "$here/../../tests/support/program_under_xvfb.sh"

start_display
export DISPLAY=":$(cat "$work/display")"
run_private umockdev-wrapper "$build/tools/screenshots/fake-light-run" "$build/bin/signalcast" >"$work/out" 2>&1 &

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
xdotool windowmove "$connections" 560 300
menu_item 5  # Devices…
devices=$(timeout 10 bash -c "$(declare -f window); window Devices")
shot "$devices" devices-window.png
xdotool windowmove "$devices" 560 40
menu_item 3  # Update Options…
options=$(timeout 10 bash -c "$(declare -f window); window 'Update Options'")
xdotool windowmove "$options" 40 420
sleep 0.5
# Days out of range: the alert opens in front of the options window, as its own.
xdotool windowfocus --sync "$options" key Tab ctrl+a type 11
xdotool key Return
alert=""
for _ in $(seq 50); do
  alert=$(xdotool search --onlyvisible --name '^Signalcast$' | grep -vx "$main" | head -n 1 || true)
  [ -n "$alert" ] && break
  sleep 0.2
done
[ -n "$alert" ] || fail "the alert did not open"
shot "$alert" alert.png
