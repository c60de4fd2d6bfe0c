# The Debian package of what `cmake --install` lays out (scripts/package builds it). Its run-time
# dependencies come from the shared libraries the program and plug-ins link; what is used but not
# linked is declared by hand.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "signalcast")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Signalcast maintainers <maintainers@signalcast.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows your presence on USB status lights")
set(CPACK_PACKAGE_DESCRIPTION
  "Signalcast mirrors your presence (Microsoft Teams, Skype for Business, Cisco Jabber, Zoom, a video-relay client, a headset hub or a status you choose) onto USB HID status lights and a name-display plate.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Used at run time, not linked: the chat page's XMPP library, the DNS-SD daemon, the public suffix
# list that libpsl reads, a keyring.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-strophe, avahi-daemon, publicsuffix")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
