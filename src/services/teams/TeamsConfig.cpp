/*
 * Reads the Teams app registration and the service base addresses from configuration settings,
 * falling back to built-in values. It also derives the authorize, token and presence URLs and the
 * Graph resource from them. Every derived URL is built by plain string joining, so the base URLs
 * must not end in a slash.
 */
#include "services/teams/TeamsConfig.h"

#include "core/ConfigurationSettings.h"
#include "services/http/FormEncoding.h"

namespace {

std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// A setting that is present but empty counts as absent and gets the fallback.
std::string ReadOr(const ConfigurationSettings& settings, PlainKey key, const std::string& fallback) {
    const auto value = settings.read(key);
    return value && !value->empty() ? *value : fallback;
}

}  // namespace

TeamsConfig TeamsConfig::builtIn() {
    return {"3a1d7e42-9b0c-4f58-a6e3-71c2d9b08e5a", "K7r=Lq-fT2?nWx8=hYcPa3JsMvB6dZe0",
            "http://localhost:8091/auth",           "common",
            "https://login.microsoftonline.com",    "https://graph.microsoft.com"};
}

// Only the two base URLs have trailing slashes removed; the client id, secret, redirect URI and
// tenant are used exactly as stored.
TeamsConfig TeamsConfig::read(const ConfigurationSettings& settings) {
    const TeamsConfig d = builtIn();
    return {ReadOr(settings, PlainKey::TeamsClientId, d.clientId),
            ReadOr(settings, PlainKey::TeamsClientSecret, d.clientSecret),
            ReadOr(settings, PlainKey::TeamsRedirectUri, d.redirectUri),
            ReadOr(settings, PlainKey::TeamsTenant, d.tenant),
            WithoutTrailingSlash(ReadOr(settings, PlainKey::TeamsIdentityBaseUrl, d.identityBaseUrl)),
            WithoutTrailingSlash(ReadOr(settings, PlainKey::TeamsGraphBaseUrl, d.graphBaseUrl))};
}

std::string TeamsConfig::authorizeEndpoint() const {
    return identityBaseUrl + "/" + tenant + "/oauth2/authorize";
}

std::string TeamsConfig::tokenEndpoint() const { return identityBaseUrl + "/" + tenant + "/oauth2/token"; }

std::string TeamsConfig::presenceUrl() const { return graphBaseUrl + "/beta/me/presence"; }

std::string TeamsConfig::resource() const {
    const auto scheme = graphBaseUrl.find("://");
    if (scheme == std::string::npos) return graphBaseUrl;
    const auto path = graphBaseUrl.find('/', scheme + 3);
    return path == std::string::npos ? graphBaseUrl : graphBaseUrl.substr(0, path);
}

std::string TeamsConfig::authorizeUrl(std::string_view codeChallenge, std::string_view state) const {
    return authorizeEndpoint() + "?" +
           formEncode({{"client_id", clientId},
                       {"response_type", "code"},
                       {"redirect_uri", redirectUri},
                       {"scope", std::string(kScope)},
                       {"resource", resource()},
                       {"code_challenge", std::string(codeChallenge)},
                       {"code_challenge_method", "S256"},
                       {"state", std::string(state)}});
}
