#pragma once
#include <optional>
#include <string>
#include <string_view>

// The registrable domain of a host name by the public suffix list (the system's list, or the one
// built into libpsl when it is newer): "webpool.corp.example.co.uk" gives "example.co.uk". None
// for a public suffix itself ("co.uk", "com"), a single label, an IP address or an empty host.
// Case and one trailing dot (the DNS root) are ignored; the result is in lower case, without
// the dot, and in the ASCII form of asciiHostName ("lync.Bücher.co.uk" gives "xn--bcher-kva.co.uk").
std::optional<std::string> registrableDomain(std::string_view host);
// host without one trailing dot: "login.example.test." names the same host as "login.example.test".
std::string_view withoutRootDot(std::string_view host);
// True when host is an IPv4 or IPv6 address (without brackets).
bool isIpAddressHost(std::string_view host);
