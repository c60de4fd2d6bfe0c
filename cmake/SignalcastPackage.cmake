# The Debian package of what `cmake --install` lays out (scripts/package builds it). Its run-time
# dependencies come from the shared libraries the program and plug-ins link; what is used but not
# linked is declared by hand.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${SIGNALCAST_DEBIAN_PACKAGE}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Signalcast maintainers <maintainers@signalcast.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows your presence on USB status lights")
set(CPACK_PACKAGE_DESCRIPTION
  "Signalcast mirrors your presence (Microsoft Teams, Skype for Business,\nCisco Jabber, Zoom, a video-relay client, a headset hub or a status you\nchoose) onto USB HID status lights and a name-display plate.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not a native Debian package: its changelog is changelog.Debian.gz (resources/CMakeLists.txt).
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SIGNALCAST_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Used at run time, not linked: libcurl (loaded while requests run), the chat page's XMPP library,
# the public suffix list that libpsl reads, the Qt platform plug-ins the program cannot start
# without and gpgv, which verifies updates; the DNS-SD daemon (only the video relay needs it) and a
# keyring are recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85), libjs-strophe, publicsuffix, qt6-qpa-plugins, gpgv")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon, gnome-keyring | kwalletmanager | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack adds ldconfig to postinst and postrm for any shared object under /usr/lib, even in the
# private plug-in folder ld.so never looks in; the package needs no maintainer scripts at all.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebWithoutMaintainerScripts.cmake)
include(CPack)
