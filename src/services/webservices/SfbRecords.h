#pragma once
#include <string>

// The records the web-services client hands to the connection thread. Every field is always
// there; a failure shows as empty texts and unset flags.

struct AutodiscoveryResult {
    std::string AutodiscoveryUserUrl;
    std::string AutodiscoveryOAuthUserUrl;
    std::string AutodiscoveryRedirectUrl;
    bool bIsAutodiscoveryRedirectUrl = false;
    bool bAutodiscoverySuccess = false;
};

struct AuthenticationInfo {
    std::string GrantType;          // "password", "webticket" or empty
    std::string BearerCwtTokenUrl;  // lower case, for "password"
    std::string WebTicketTokenUrl;  // as the server sent it, for any other grant type
};

struct UcwaLinkResult {
    std::string ResultUrlType;  // "UcwaApplications", "AutodiscoveryRedirect" or empty
    std::string ResultUrl;
};

struct UcwaSessionUrls {
    std::string UcwaPresenceUrl;
    std::string UcwaEventChannelUrl;
};

// The authorisation every UCWA request carries: kind "WebTicket" goes in "X-MS-WebTicket", any
// other kind ("BearerCwt") in "Authorization".
struct SfbAuthToken {
    std::string token;
    std::string kind;

    // The header name the token travels in.
    std::string headerName() const { return kind == "WebTicket" ? "X-MS-WebTicket" : "Authorization"; }
};
