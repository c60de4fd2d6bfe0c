#!/usr/bin/env bash
# Starts the built program twice under Xvfb with private folders: with Cisco Jabber off it must
# start no web helper; with Cisco Jabber on its web helper hosts the page. Either way the program
# itself maps no web engine and no GL driver. Prints the resident memory of both starts (the
# program and its children).
#   loading_rule_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/../../support/program_under_xvfb.sh"
start_display

# A process that has gone, or a zombie (no VmRSS line), counts 0.
rss_kb() {
  local kb
  kb=$(awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null) || true
  echo "${kb:-0}"
}
descendants() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do echo "$p"; descendants "$p"; done
}

# One start: waits for start-up and the page, reports, then ends the program by SIGTERM.
start() {
  local label=$1
  rm -f "$log"
  QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking" \
    run_private "$program" >"$work/out.$label" 2>&1 &
  app=$!
  for _ in $(seq "$patience_polls"); do grep -q 'OrventConnectMainUi' "$log" 2>/dev/null && break; sleep 0.1; done
  grep -q 'OrventConnectMainUi' "$log" 2>/dev/null || { cat "$work/out.$label"; fail "$label: no start-up"; }
  count_helpers() {
    for p in $(descendants "$app"); do cat "/proc/$p/comm" 2>/dev/null; done | grep -c -e signalcast-web -e QtWebEngine || true
  }
  # With Cisco Jabber on the helper comes (on a loaded machine, late); off, none may come in the
  # rest of start-up.
  if [ "$label" = cjab-on ]; then
    for _ in $(seq "$patience_polls"); do [ "$(count_helpers)" -gt 0 ] && break; sleep 0.1; done
  fi
  sleep 5  # the rest of start-up and, when on, the page
  helpers=$(count_helpers)
  engine=$(grep -c -E 'libQt6WebEngine|libGLX_mesa|libEGL_mesa|libGL\.so|_dri\.so|swrast|libLLVM|libgallium' "/proc/$app/maps" || true)
  total=$(rss_kb "$app")
  for p in $(descendants "$app"); do total=$((total + $(rss_kb "$p"))); done
  echo "$label: program $(rss_kb "$app") kB resident, with its helpers $total kB;" \
       "web helper processes: $helpers; web engine or GL driver mapped by the program: $((engine > 0))"
  signal_job TERM "$app" || fail "$label: the program ended before it was told to quit"
  wait "$app" || fail "$label: the program did not quit cleanly"
}

start cjab-off
[ "$helpers" -eq 0 ] || fail "a web helper runs with Cisco Jabber off"
[ "$engine" -eq 0 ] || fail "the program maps a web engine or GL driver with Cisco Jabber off"

/usr/bin/python3 - "$work/config/signalcast/settings.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    settings = json.load(f)
settings["CiscoJabberSelected"] = "Yes"
settings["CiscoJabberEnabled"] = "Yes"
with open(path, "w") as f:
    json.dump(settings, f)
PY
start cjab-on
[ "$helpers" -gt 0 ] || fail "no web helper with Cisco Jabber on"
[ "$engine" -eq 0 ] || fail "the program maps a web engine or GL driver with Cisco Jabber on"
echo "the web helper runs only while Cisco Jabber is on; the program maps no web engine or GL driver"
