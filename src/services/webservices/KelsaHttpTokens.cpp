// The OAuth challenge and the bearer (CWT) tokens of the password grant.
#include <nlohmann/json.hpp>

#include "core/BoundedJson.h"
#include "core/DebugLog.h"
#include "core/SystemLog.h"
#include "services/http/FormEncoding.h"
#include "services/http/UrlParts.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/SecretNote.h"
#include "services/webservices/UcwaJson.h"

namespace {
void debug(std::string_view text) { sharedDebugLog().WriteToLogFile(text); }

// The text after the first `marker` up to its next occurrence or the end.
std::optional<std::string> afterMarker(const std::string& text, std::string_view marker) {
    // Returns everything after the first marker, stopping at a second copy if there is one.
    // Example: text "x grant_type=password y" with marker "grant_type=" gives "password y". A
    // missing marker gives nullopt; a marker at the very end gives an empty string.
    const auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + marker.size();
    const auto next = text.find(marker, start);
    return text.substr(start, next == std::string::npos ? std::string::npos : next - start);
}

// The token service URL of a lower-cased challenge: after "msrtcoauth href=" up to the first ",",
// without double quotes; empty when either is missing.
std::string tokenServiceUrl(const std::string& challenge) {
    const auto part = afterMarker(challenge, "msrtcoauth href=");
    if (!part) return {};
    const auto comma = part->find(',');
    if (comma == std::string::npos) return {};
    std::string url = part->substr(0, comma);
    std::erase(url, '"');
    return url;
}

}  // namespace

// Probes oauthUserUrl without credentials and reads its www-authenticate challenge. A password
// grant takes its token URL from the challenge itself. Any other challenge triggers a second probe
// of userUrl for its x-ms-webticketurl header.
AuthenticationInfo KelsaHttp::httpGet_GetAuthenticationInformation(const std::string& userUrl,
                                                                   const std::string& oauthUserUrl) {
    debug("KelsaHttp httpGet_GetAuthenticationInformation Enter\n");
    AuthenticationInfo info;
    const auto headers = probeHeaders(oauthUserUrl);
    // The default iterator is used only when there are no headers, and the headers check on the
    // next line stops it from ever being compared or dereferenced.
    const auto challenge = headers ? headers->find("www-authenticate") : decltype(headers->find(""))();
    if (headers && challenge != headers->end() && !challenge->second.empty()) {
        // Lower-casing makes the marker searches case-insensitive, so BearerCwtTokenUrl also comes
        // out in lower case.
        const std::string value = asciiLower(challenge->second);
        // Any grant value that contains "password" counts, so "password,urn:x" gives "password";
        // any other value gives "webticket". A challenge without grant_type= leaves GrantType
        // empty, and that also takes the web ticket branch below.
        if (const auto grant = afterMarker(value, "grant_type="))
            info.GrantType = grant->find("password") != std::string::npos ? "password" : "webticket";
        if (info.GrantType == "password") {
            info.BearerCwtTokenUrl = tokenServiceUrl(value);
        } else {
            const auto userHeaders = probeHeaders(userUrl);
            if (userHeaders) {
                const auto it = userHeaders->find("x-ms-webticketurl");
                if (it != userHeaders->end()) info.WebTicketTokenUrl = it->second;
            }
        }
        // All three fields are logged even when they are empty.
        sharedSystemLog().write("bearer_cwt_token_url: " + info.BearerCwtTokenUrl);
        sharedSystemLog().write("webticket_token_url: " + info.WebTicketTokenUrl);
        sharedSystemLog().write("grantType: " + info.GrantType);
    }
    // No challenge: the three fields stay empty and the user URL is not asked.
    debug("KelsaHttp httpGet_GetAuthenticationInformation Exit\n");
    return info;
}

// Shared by the three token operations. exitOffset shifts the exit numbers in the log: with offset
// 1, earlyEnd(2) logs "Exit3". Any positive offset also picks the bearer cwt announcement for
// send. closingLine adds the final plain "Exit" line on every path.
std::optional<std::string> KelsaHttp::requestBearerToken(const std::string& tokenUrl,
                                                         const std::string& userName,
                                                         const std::string& password,
                                                         std::string_view operation, int exitOffset,
                                                         bool closingLine) {
    const std::string name = "KelsaHttp " + std::string(operation);
    const bool serviceForm = exitOffset > 0;
    auto earlyEnd = [&](int number) -> std::optional<std::string> {
        // The newline is dropped only for raw exit 9, which is checked before the offset is added.
        debug(name + " Exit" + std::to_string(number + exitOffset) + (number == 9 ? "" : "\n"));
        if (closingLine) debug(name + " Exit");
        return std::nullopt;
    };
    // The password goes only over https to a host of the sign-in domains.
    if (!UrlParts::parse(tokenUrl) || !secretMayGoTo(tokenUrl, operation)) return earlyEnd(2);
    HttpRequest request;
    request.method = "POST";
    request.url = tokenUrl;
    request.carriesSecret = true;
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = formEncode({{"grant_type", "password"}, {"username", userName}, {"password", password}});
    const HttpResponse response =
        send(std::move(request),
             serviceForm ? "KelsaHttp Sending http POST request to server for getting bearer cwt token"
                         : "KelsaHttp Sending http POST request to server for getting oAuthToken");
    if (!received(response)) return earlyEnd(7);
    debug(name + " - Datalength and ResultDataString as follows:");
    debug("data size: " + std::to_string(response.body.size()) + " bytes");
    debug("Result Data: " + SecretNote("token reply", response.body));
    const auto json = ParseBoundedJson(response.body);
    debug(std::string(operation == "httpPost_GetBearerCwtTokenForServiceUrl"
                          ? "KelsaHttp BearerCwtToken Result JSON: "
                          : "KelsaHttp oAuthToken Result JSON: ") +
          SecretNote("token reply", response.body));
    const auto tokenType = UcwaText(json, {"token_type"});
    const auto accessToken = UcwaText(json, {"access_token"});
    // Handled before the token fields are checked. The alert comes first, then credentialsRefused,
    // the order the listener expects. The alert is skipped during an automatic connection.
    if (const auto error = UcwaText(json, {"error"}); error && *error == "invalid_grant") {
        if (auto l = listener(); l && !l->bSfbAutomaticConnection()) l->showAlert("sfb-invalid-login");
        debug("KelsaHttp oAuthToken error: " + *error);
        credentialsRefused("the token service refused the user name or password (invalid_grant)");
    }
    // An error reply normally has no token_type, so it ends here as raw exit 8.
    if (!tokenType) {
        debug("KelsaHttp tokenType nil");
        return earlyEnd(8);
    }
    if (!accessToken) {
        debug("KelsaHttp accessToken nil");
        return earlyEnd(9);
    }
    // The result joins the type and the token with one space; token_type "Bearer" and access_token
    // "abc" give "Bearer abc".
    std::string token = *tokenType + " " + *accessToken;
    const char* line = operation == "httpPost_GetBearerCwtToken"                ? "KelsaHttp bearerCwtToken: "
                       : operation == "httpPost_GetBearerCwtTokenForServiceUrl" ? "KelsaHttp BearerCwtToken: "
                                                                                : "KelsaHttp oAuthToken: ";
    debug(line + SecretNote("bearer token", token));
    if (closingLine) debug(name + " Exit");
    return token;
}

// Uses offset 0, so its exits are 2, 7, 8 and 9. The closing line is always written. Failure
// returns an empty string.
std::string KelsaHttp::httpPost_GetBearerCwtToken(const std::string& tokenUrl, const std::string& userName,
                                                  const std::string& password) {
    const std::string operation = "httpPost_GetBearerCwtToken";
    debug("\nKelsaHttp " + operation + " Enter");
    if (tokenUrl.empty() || userName.empty() || password.empty()) {
        debug("KelsaHttp " + operation + " Exit1\n");
        debug("KelsaHttp " + operation + " Exit");
        return {};
    }
    debug("KelsaHttp bearerCwtTokenUrl Url: " + tokenUrl);
    debug("KelsaHttp Username: " + userName);
    return requestBearerToken(tokenUrl, userName, password, operation, 0, true).value_or("");
}

// Failure comes back as an empty string instead of nullopt, and the closing Exit line is written.
std::string KelsaHttp::httpPost_GetBearerCwtTokenForServiceUrl(const std::string& serviceUrl,
                                                               const std::string& userName,
                                                               const std::string& password) {
    return httpPost_GetOAuthTokenForm(serviceUrl, userName, password,
                                      "httpPost_GetBearerCwtTokenForServiceUrl", true)
        .value_or("");
}

// Keeps the optional result and writes no closing Exit line.
std::optional<std::string> KelsaHttp::httpPost_GetOAuthToken(const std::string& serviceUrl,
                                                             const std::string& userName,
                                                             const std::string& password) {
    return httpPost_GetOAuthTokenForm(serviceUrl, userName, password, "httpPost_GetOAuthToken", false);
}

// Probes serviceUrl for its challenge, takes the token URL from it, then posts the password grant
// there. This method logs exits 1 and 2 itself. The exits of requestBearerToken shift by one, to
// 3, 8, 9 and 10.
std::optional<std::string> KelsaHttp::httpPost_GetOAuthTokenForm(const std::string& serviceUrl,
                                                                 const std::string& userName,
                                                                 const std::string& password,
                                                                 std::string_view operation,
                                                                 bool closingLine) {
    const std::string name = "KelsaHttp " + std::string(operation);
    debug("\n" + name + " Enter");
    auto end = [&](std::optional<int> number) -> std::optional<std::string> {
        if (number) debug(name + " Exit" + std::to_string(*number) + "\n");
        if (closingLine) debug(name + " Exit");
        return std::nullopt;
    };
    if (serviceUrl.empty() || userName.empty() || password.empty()) return end(1);
    debug("KelsaHttp Service Url: " + serviceUrl);
    debug("KelsaHttp Username: " + userName);
    if (!UrlParts::parse(serviceUrl)) return end(2);
    const auto headers = probeHeaders(serviceUrl);
    const auto challenge = headers ? headers->find("www-authenticate") : decltype(headers->find(""))();
    // A missing challenge or a missing token URL ends without a numbered exit line.
    if (!headers || challenge == headers->end() || challenge->second.empty()) return end(std::nullopt);
    const std::string tokenUrl = tokenServiceUrl(asciiLower(challenge->second));
    if (tokenUrl.empty()) return end(std::nullopt);
    sharedSystemLog().write("Headers: " + tokenUrl);
    // Offset 1 also makes both callers announce the request as "getting bearer cwt token".
    return requestBearerToken(tokenUrl, userName, password, operation, 1, closingLine);
}
