/*
 * Allows Teams addresses only over https or loopback http, and returns a default HttpPolicy with
 * secretsToLoopbackHttp set.
 */
#include "services/teams/TeamsHttp.h"

#include "services/http/UrlParts.h"

bool TeamsAddressAllowed(std::string_view url) {
    const auto parts = UrlParts::parse(url);
    return parts && (parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host)));
}

HttpPolicy TeamsHttpPolicy() {
    HttpPolicy policy;
    policy.secretsToLoopbackHttp = true;
    return policy;
}
