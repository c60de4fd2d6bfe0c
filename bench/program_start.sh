#!/usr/bin/env bash
# The program as a user meets it, against a bare Qt widget window measured in the same run on one
# Xvfb display: the time from exec until the main window is mapped (median of RUNS starts each) and
# the resident memory after IDLE seconds (median), both beside one fake light (umockdev) with
# Cisco Jabber off. Targets: start within 2.5x and memory within 1.8x of the bare window.
#   program_start.sh BUILD_DIR [RUNS] [IDLE]
set -euo pipefail
build=$1
runs=${2:-5}
idle=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/program_under_xvfb.sh"
start_display

timer=$build/bench/window-start
bare=$build/bench/bare-window
program=$build/bin/signalcast
light=$build/tools/screenshots/fake-light-run
for f in "$timer" "$bare" "$program" "$light"; do [ -x "$f" ] || fail "$f is not built"; done

# One start under the same fake light and private folders for both; prints window_ms=… rss_kb=….
measure() {
  (run_private umockdev-wrapper "$light" "$timer" "$idle" "$@") 2>>"$work/stderr" | grep '^window_ms='
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$work/bare" && : >"$work/program"
for i in $(seq "$runs"); do
  measure "$bare" >>"$work/bare"
  measure "$program" >>"$work/program"
done
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"; }
bare_ms=$(field window_ms "$work/bare" | median)
prog_ms=$(field window_ms "$work/program" | median)
bare_kb=$(field rss_kb "$work/bare" | median)
prog_kb=$(field rss_kb "$work/program" | median)
children=$(field children "$work/program" | sort -n | tail -1)
[ -n "$bare_ms" ] && [ -n "$prog_ms" ] || { cat "$work/stderr"; fail "a start was not measured"; }
awk -v bm="$bare_ms" -v pm="$prog_ms" -v bk="$bare_kb" -v pk="$prog_kb" -v n="$runs" -v c="$children" 'BEGIN {
  ts = pm / bm; ms = pk / bk
  printf "exec -> main window (median of %d): signalcast %.1f ms, bare window %.1f ms: %.2fx (target 2.5x) %s\n",
         n, pm, bm, ts, ts <= 2.5 ? "ok" : "OVER"
  printf "resident memory at idle (median): signalcast %.1f MB, bare window %.1f MB: %.2fx (target 1.8x) %s\n",
         pk / 1024, bk / 1024, ms, ms <= 1.8 ? "ok" : "OVER"
  printf "web helper processes at idle: %d\n", c
}'
