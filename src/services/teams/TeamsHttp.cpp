#include "services/teams/TeamsHttp.h"

#include "services/http/UrlParts.h"

bool TeamsRequestCarriesSecret(std::string_view url) {
    const auto parts = UrlParts::parse(url);
    return !(parts && parts->scheme == "http" && isLoopbackHost(parts->host));
}

bool TeamsAddressAllowed(std::string_view url) {
    const auto parts = UrlParts::parse(url);
    return parts && (parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host)));
}
