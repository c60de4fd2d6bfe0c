#!/usr/bin/env bash
# Runs scripts/check-layout over a small source tree, once for each way of writing an include:
# the ones that point the wrong way must fail it however they are spelled, the others pass.
#   check_layout_test.sh CHECK_LAYOUT
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree with a header in each folder the rows name.
for header in core/Clock.h lightcontrol/Light.h devices/Slot.h connections/core/Host.h \
  connections/window/Logic.h connections/page/Page.h services/Feed.h ui/Window.h; do
  mkdir -p "$work/src/${header%/*}"
  echo '#pragma once' >"$work/src/$header"
done

failures=0
# file | include line | whether check-layout must pass
while IFS='|' read -r file line expected; do
  [[ -z $file ]] && continue
  rm -f "$work/src/$file"
  printf '%s\n' "$line" >"$work/src/$file"
  if output=$("$check" "$work/src" 2>&1); then got=pass; else got=fail; fi
  rm -f "$work/src/$file"
  if [[ $got != "$expected" ]]; then
    echo "FAILED: $file with '$line': check-layout should $expected, it did $got: $output"
    failures=$((failures + 1))
  elif [[ $got == fail && $output != *"wrong-way include: $file -> "* ]]; then
    echo "FAILED: $file with '$line': check-layout failed without naming the include: $output"
    failures=$((failures + 1))
  fi
done <<'CASES'
connections/page/Rows.cpp|#include "connections/core/Host.h"|pass
connections/page/Rows.cpp|#include "connections/window/Logic.h"|fail
connections/page/Rows.cpp|#include <connections/window/Logic.h>|fail
connections/page/Rows.cpp|#include "../window/Logic.h"|fail
connections/page/Rows.cpp|#include "./../window/Logic.h"|fail
connections/page/Rows.cpp|#include "../core/Host.h"|pass
connections/page/Rows.cpp|#include "Page.h"|pass
connections/page/Rows.cpp|#include <vector>|pass
connections/page/Rows.cpp|#include <QString>|pass
core/Rows.cpp|#include <devices/Slot.h>|fail
core/Rows.cpp|  #  include "../devices/Slot.h"|fail
devices/Rows.cpp|#include "../lightcontrol/Light.h"|pass
devices/Rows.cpp|#include <core/Clock.h>|pass
CASES

# The tree itself, with no row's file in it, passes.
"$check" "$work/src" || { echo "FAILED: the tree without a wrong-way include"; failures=$((failures + 1)); }
((failures == 0)) && echo "check-layout: every row as expected"
exit $((failures > 0))
