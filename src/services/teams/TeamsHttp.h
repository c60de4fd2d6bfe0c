#pragma once
#include <string_view>

#include "services/http/HttpPolicy.h"

// The policy of the Teams clients, whose every request carries a secret (the client secret, a code,
// a token): verified https, or plain http to a loopback address (a local stand-in of the
// services); a redirect only to the same host and port, so a secret never follows one to another
// origin.
HttpPolicy TeamsHttpPolicy();
// Whether a Teams address may be used at all: https, or plain http to a loopback address.
bool TeamsAddressAllowed(std::string_view url);
