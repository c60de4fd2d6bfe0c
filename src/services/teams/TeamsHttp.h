#pragma once
#include <string_view>

// Teams requests go over verified https, or plain http to a loopback address (a local stand-in
// of the services): a request to any other http address is marked as carrying a secret, which the
// client's policy refuses unsent.
bool TeamsRequestCarriesSecret(std::string_view url);
// Whether a Teams address may be used at all: https, or plain http to a loopback address.
bool TeamsAddressAllowed(std::string_view url);
