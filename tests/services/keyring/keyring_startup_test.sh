#!/usr/bin/env bash
# Starts the built program under Xvfb on a private session bus where the Secret Service's name is
# held by a provider that never answers (a keyring waiting on a prompt nobody sees): start-up goes
# on after the keyring's bound, the user is told once (one alert more than a start without any
# keyring), and SIGTERM still quits.
#   keyring_startup_test.sh PROGRAM SILENT_SERVICE
set -euo pipefail
program=$1
silent=$2
config="$(dirname "$0")/private-session.conf"
source "$(dirname "$0")/../../support/program_under_xvfb.sh"
start_display
display=":$(cat "$work/display")"

# The program's top-level windows titled "Signalcast" that are on screen, and those that are alerts.
viewable() {
  local w n=0
  for w in $(DISPLAY=$display xwininfo -root -children 2>/dev/null | awk '/"Signalcast": \("signalcast"/ {print $1}'); do
    DISPLAY=$display xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && n=$((n + 1))
  done
  echo "$n"
}
alerts() {
  local w n=0
  for w in $(DISPLAY=$display xwininfo -root -children 2>/dev/null | awk '/"Signalcast": \("signalcast"/ {print $1}'); do
    DISPLAY=$display xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && n=$((n + 1))
  done
  echo "$n"
}

# The alerts once start-up has told all it tells: after the store for sign-in values was chosen
# (the alert about it is posted then), the count has not changed for 5 s.
settled_alerts() {
  local n last=-1 same=0
  for _ in $(seq "$patience_polls"); do grep -q 'SecretStore: ' "$log" 2>/dev/null && break; sleep 0.1; done
  for _ in $(seq "$patience_polls"); do
    n=$(alerts)
    if [ "$n" = "$last" ]; then same=$((same + 1)); else same=0; last=$n; fi
    [ "$same" -ge 50 ] && break
    sleep 0.1
  done
  echo "$last"
}

# One start on a bus of its own (no service starts on demand), with or without the silent
# provider; sets shown_ms and shown_alerts, then ends the program by SIGTERM.
start() {
  local label=$1 with_silent=$2 bus app started
  rm -f "$work/runtime/bus" "$work/bus" "$log"
  dbus-daemon --config-file="$config" --nofork --address="unix:path=$work/runtime/bus" \
    --print-address=3 3>"$work/bus" 2>/dev/null &
  bus=$!
  for _ in $(seq "$patience_polls"); do [ -s "$work/bus" ] && break; sleep 0.1; done
  [ -s "$work/bus" ] || fail "$label: the private session bus did not start"
  if [ "$with_silent" = yes ]; then
    rm -f "$work/silent"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus") "$silent" >"$work/silent" &
    for _ in $(seq "$patience_polls"); do grep -q ready "$work/silent" 2>/dev/null && break; sleep 0.1; done
    grep -q ready "$work/silent" || fail "$label: the silent Secret Service did not take the name"
  fi
  started=$(date +%s%N)
  run_private "$program" >"$work/out.$label" 2>&1 &
  app=$!
  local shown=0
  for _ in $(seq "$patience_polls"); do
    shown=$(viewable)
    [ "$shown" -ge 1 ] && break
    sleep 0.1
  done
  shown_ms=$((($(date +%s%N) - started) / 1000000))
  [ "$shown" -ge 1 ] || { cat "$work/out.$label"; fail "$label: no window"; }
  shown_alerts=$(settled_alerts)
  echo "$label: a window showed after $shown_ms ms; alerts: $shown_alerts"
  signal_job TERM "$app" || fail "$label: the program ended before it was told to quit"
  wait "$app" || fail "$label: the program did not quit cleanly"
  signal_job TERM "$bus" || true
}

start no-keyring no
baseline_alerts=$shown_alerts
start silent-keyring yes
# The keyring's bound (5 s) ended the wait, not a D-Bus time-out (25 s), which says otherwise.
grep -q 'SecretStore: no keyring (the keyring did not answer within 5000 ms' "$log" ||
  fail "start-up did not give up on the keyring after its bound; the debug log does not say so"
[ "$shown_alerts" -eq $((baseline_alerts + 1)) ] ||
  fail "expected one alert more than without a keyring: $shown_alerts against $baseline_alerts"
echo "start-up went on without the keyring and told the user once"
