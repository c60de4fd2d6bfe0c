#!/usr/bin/env bash
# Installs the build (mode "tree": cmake --install into a temporary prefix; mode "deb": the Debian
# package made by CPack, unpacked with dpkg-deb -x, its binaries hardened as scripts/package
# builds them when the tree was built hardened), checks the layout, then starts the installed
# program under Xvfb with private folders: it must find its resources and its plug-in folder, and
# quit cleanly on SIGTERM; and the installed web helper must load the installed Cisco Jabber page
# and end at the end of its input.
#   install_test.sh BUILD_DIR tree|deb hardened|unhardened [PLUGIN_FILE_NAME]
set -euo pipefail
build=$1
mode=$2
hardened=$3
plugin=${4:-}
source "$(dirname "$0")/../support/program_under_xvfb.sh"

case "$mode" in
  tree)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    root=$work/prefix
    installed=$root
    ;;
  deb)
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log"; fail "cpack"; }
    deb=$(ls "$work"/pkg/*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    recommends=$(dpkg-deb -f "$deb" Recommends)
    echo "Depends: $depends"
    echo "Recommends: $recommends"
    has() { tr ',|' '\n\n' <<<"$1" | sed 's/(.*//; s/ //g' | grep -qx "$2"; }
    has "$depends" libqt6widgets6 || fail "the package does not depend on the Qt it links"
    has "$depends" libjs-strophe || fail "the package does not declare the chat page's library"
    has "$depends" libcurl4 || fail "the package does not declare libcurl, which it loads at run time"
    has "$depends" qt6-qpa-plugins || fail "the package does not depend on the Qt platform plug-ins"
    has "$depends" gpgv || fail "the package does not depend on gpgv, which verifies updates"
    has "$recommends" avahi-daemon || fail "avahi-daemon is not recommended"
    ! has "$depends" avahi-daemon || fail "avahi-daemon is a dependency; only the relay needs it"
    dpkg-deb -e "$deb" "$work/control"
    for script in preinst postinst prerm postrm; do
      [ ! -e "$work/control/$script" ] || fail "the package has a $script maintainer script"
    done
    dpkg-deb -x "$deb" "$work/root"
    # Every program and library of a hardened tree's package is hardened as scripts/package builds them.
    case "$hardened" in
      hardened)
        hardening=$("$(dirname "$0")/../../scripts/check-hardening" "$work/root" 2>&1) ||
          { echo "$hardening"; fail "a packaged binary was built without a hardening flag"; }
        echo "the package's hardening was checked: every binary has fortify, RELRO, BIND_NOW and PIE"
        ;;
      unhardened)
        echo "the package's hardening was not checked: this tree is not built hardened" \
          "(SIGNALCAST_HARDEN off, or a build type without optimisation)"
        ;;
      *) fail "hardened or unhardened, not '$hardened'" ;;
    esac
    root=$work/root/usr
    installed=/usr  # where the package puts its files
    doc=$root/share/doc/signalcast
    [ -f "$doc/copyright" ] || fail "no copyright file"
    head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fail "the copyright file is not machine-readable"
    for licence in bitstream-vera OFL-1.1 GUST-Font-License; do
      grep -q "^License: $licence\$" "$doc/copyright" || fail "the copyright file lacks the $licence licence"
    done
    zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^signalcast ($(dpkg-deb -f "$deb" Version))" ||
      fail "changelog.Debian.gz does not start with this version"
    ;;
  *) fail "mode $mode" ;;
esac

for f in bin/signalcast share/signalcast/localization/en.json share/signalcast/images/Activity_Busy.png \
         share/applications/signalcast.desktop share/icons/hicolor/48x48/apps/signalcast.png \
         share/icons/hicolor/64x64/apps/signalcast.png share/icons/hicolor/128x128/apps/signalcast.png \
         share/icons/hicolor/256x256/apps/signalcast.png share/icons/hicolor/scalable/apps/signalcast.svg \
         lib/udev/rules.d/70-signalcast.rules lib/signalcast/signalcast-web \
         share/signalcast/JabberSdk/CiscoJabber_WebAPI.html share/signalcast/JabberSdk/strophe.min.js; do
  [ -e "$root/$f" ] || [ -L "$root/$f" ] || fail "$f is not installed"
done
# strophe.js is Debian's own file, reached through a relative link from where the package puts it.
link=$(readlink "$root/share/signalcast/JabberSdk/strophe.min.js") || fail "strophe.min.js is not a link"
[ "${link:0:1}" != / ] || fail "the link to strophe.min.js is absolute"
[ -f "$(realpath -m "$installed/share/signalcast/JabberSdk/$link")" ] || fail "the link to strophe.min.js leads nowhere"
[ -x "$root/bin/signalcast" ] || fail "the program is not executable"
[ -x "$root/lib/signalcast/signalcast-web" ] || fail "the web helper is not executable"
if [ -n "$plugin" ]; then
  [ -f "$root/lib/signalcast/$plugin" ] || fail "the plug-in $plugin is not in lib/signalcast"
fi

start_display
run_private "$root/bin/signalcast" >"$work/out" 2>&1 &
app=$!
for _ in $(seq "$patience_polls"); do grep -q 'OrventConnectMainUi' "$log" 2>/dev/null && break; sleep 0.1; done
grep -q 'OrventConnectMainUi' "$log" 2>/dev/null || { cat "$work/out"; fail "the program did not start up"; }
sleep 2  # the rest of start-up
signal_job TERM "$app" || fail "the program ended before it was told to quit"
status=0
wait "$app" || status=$?
echo "--- debug log"; cat "$log"
echo "--- output"; cat "$work/out"
[ "$status" -eq 0 ] || fail "the program exited with $status after SIGTERM"
grep -q 'Kelsa: App quits' "$work/out" || fail "the program did not run its quit sequence"
if grep -qi 'resource' "$log"; then fail "the installed program did not find its resources"; fi
echo "installed program ($mode) found its resources and quit cleanly"

# The installed web helper, started as the program starts it, hosts the installed page.
page=$root/share/signalcast/JabberSdk/CiscoJabber_WebAPI.html
coproc WEB { QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking" \
  run_private "$root/lib/signalcast/signalcast-web" --parent $$ 2>"$work/web.err"; }
web=$WEB_PID
printf '{"op":"cjab-load","path":"%s"}\n' "$page" >&"${WEB[1]}"
loaded=no
while read -t 120 -r line <&"${WEB[0]}"; do
  if grep -q '"op":"cjab-loaded"' <<<"$line"; then loaded=yes; break; fi
done
[ "$loaded" = yes ] || { cat "$work/web.err"; fail "the installed web helper did not load the installed page"; }
exec {WEB[1]}>&-
status=0
wait "$web" || status=$?
[ "$status" -eq 0 ] || { cat "$work/web.err"; fail "the web helper exited with $status at the end of its input"; }
echo "installed web helper ($mode) loaded the installed page and ended with its input"
