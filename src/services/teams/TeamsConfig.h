#pragma once
#include <string>
#include <string_view>

class ConfigurationSettings;

// The Teams app registration and the two services' addresses. Each is a setting; an absent one
// reads as its built-in value.
struct TeamsConfig {
    std::string clientId;
    std::string clientSecret;
    std::string redirectUri;      // where the identity platform sends the code; never loaded
    std::string tenant;           // "common", or a directory of one's own
    std::string identityBaseUrl;  // scheme and host of the identity platform
    std::string graphBaseUrl;     // scheme and host of Microsoft Graph

    // The permissions asked for.
    static constexpr std::string_view kScope = "user.read presence.read offline_access";

    static TeamsConfig builtIn();
    static TeamsConfig read(const ConfigurationSettings& settings);

    std::string authorizeEndpoint() const;  // {identity}/{tenant}/oauth2/authorize
    // The sign-in page: the authorize endpoint with client_id, response_type=code, redirect_uri,
    // scope, resource, the PKCE challenge (S256) and the state, every value percent-encoded.
    std::string authorizeUrl(std::string_view codeChallenge, std::string_view state) const;
    std::string tokenEndpoint() const;  // {identity}/{tenant}/oauth2/token
    std::string presenceUrl() const;    // {graph}/beta/me/presence
    // The Graph resource: its scheme and host ("https://graph.microsoft.com").
    std::string resource() const;
};
