#!/usr/bin/env bash
# scripts/check-hardening against small programs built here with the package's hardening flags
# (dpkg-buildflags, hardening=+all): they pass, and one built without each flag fails naming that
# flag alone. The check runs with an ordinary user's PATH, which has no /sbin or /usr/sbin.
#   hardening_check_test.sh CHECK_HARDENING
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
hardened="$(flags CPPFLAGS) $(flags CFLAGS) $(flags LDFLAGS)"
cat >"$work/p.c" <<'C'
#include <stdio.h>
#include <string.h>
int run(int argc, char** argv) {
    char name[16];
    strcpy(name, argc > 1 ? argv[1] : "x");
    printf("%s %d\n", name, argc);
    return 0;
}
int main(int argc, char** argv) { return run(argc, argv); }
C
failed=0
# what | flags after the package's | what the check must say (empty: it passes)
while IFS='|' read -r what extra expected; do
  # shellcheck disable=SC2086 # the flags are words
  cc $hardened $extra "$work/p.c" -o "$work/p" 2>"$work/cc.err" || { cat "$work/cc.err"; exit 1; }
  status=0
  said=$(PATH=/usr/local/bin:/usr/bin:/bin "$check" "$work/p" 2>&1) || status=$?
  if [ -z "$expected" ]; then
    [ "$status" -eq 0 ] || { echo "FAIL $what: refused: $said"; failed=1; }
  elif [ "$status" -eq 0 ] || [ "$said" != "$work/p: $expected" ]; then
    echo "FAIL $what: expected '$expected', the check said (exit $status): $said"; failed=1
  else
    echo "ok $what: $said"
  fi
done <<'CASES'
hardened program||
hardened library|-shared -fPIC|
without PIE|-fno-PIE -no-pie|no PIE
without RELRO|-Wl,-z,norelro|no RELRO
without BIND_NOW|-Wl,-z,lazy|no BIND_NOW
without fortify|-U_FORTIFY_SOURCE|no fortify (only unfortified libc calls)
CASES
exit $failed
