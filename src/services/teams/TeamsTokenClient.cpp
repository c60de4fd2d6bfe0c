/*
 * Redeems an authorization code or a refresh token at the identity platform's token endpoint and
 * sorts the answer into Complete, Refused or Failed. Both public methods fill in their grant
 * fields and hand off to GetBearerToken. That method appends the registration fields, posts them
 * form-encoded, then inspects the JSON reply in a fixed order: transport, object shape, error
 * member, token_type, then the three token values. RefreshIntervalFromExpiresIn separately turns
 * the received expires_in text into a number of seconds.
 */
#include "services/teams/TeamsTokenClient.h"

#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/BoundedJson.h"
#include "core/DebugLog.h"
#include "services/http/FormEncoding.h"
#include "services/http/HttpClient.h"
#include "services/teams/TeamsHttp.h"

namespace {

void Log(std::string_view line) { sharedDebugLog().WriteToLogFile(line); }

// A text member, or a number member as its decimal text; anything else reads as absent.
std::string Text(const nlohmann::json& reply, const char* name) {
    const auto it = reply.find(name);
    if (it == reply.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    return {};
}

// Every token request's exit, successful or not, logs the same exit line. The result never carries
// tokens, only the outcome and the reason.
TokenReply Ended(TokenReply::Outcome outcome, std::string why) {
    Log("TeamsApp GetBearerCwtToken Exit");
    return {outcome, std::nullopt, std::move(why)};
}

TokenReply Failed(std::string why) { return Ended(TokenReply::Outcome::Failed, std::move(why)); }

// The OAuth errors of a server that is busy or failing for the moment.
bool PassingError(std::string_view error) {
    return error == "temporarily_unavailable" || error == "server_error";
}

}  // namespace

TeamsTokenClient::TeamsTokenClient(HttpClient& http, TeamsConfig config, std::chrono::milliseconds timeout)
    : http_(http), config_(std::move(config)), timeout_(timeout) {}

TokenReply TeamsTokenClient::GetBearerTokenForCode(std::string_view code, std::string_view codeVerifier,
                                                   std::stop_token stop) {
    // The PKCE verifier goes in as an extra field, so it follows the registration fields in the
    // posted body.
    return GetBearerToken("AccessToken", code,
                          {{"grant_type", "authorization_code"}, {"code", std::string(code)}},
                          {{"code_verifier", std::string(codeVerifier)}}, std::move(stop));
}

TokenReply TeamsTokenClient::GetBearerTokenUsingRefreshToken(std::string_view refreshToken,
                                                             std::stop_token stop) {
    return GetBearerToken("RefreshToken", refreshToken,
                          {{"grant_type", "refresh_token"}, {"refresh_token", std::string(refreshToken)}}, {},
                          std::move(stop));
}

// The field order in the body is the grant's fields, then client_id, scope, redirect_uri and
// client_secret, then the extra fields.
TokenReply TeamsTokenClient::GetBearerToken(std::string_view tokenTypeNeeded, std::string_view value,
                                            Fields grant, const Fields& extra, std::stop_token stop) {
    Log("TeamsApp GetBearerToken Enter");
    // An empty code or refresh token is rejected as Failed before any request is made.
    if (value.empty()) {
        Log("TeamsApp GetBearerToken Exit1");
        return Failed("nothing to redeem");
    }
    // The value redeemed is a secret: only its kind is logged.
    Log("TeamsApp tokenTypeNeeded: " + std::string(tokenTypeNeeded));
    Fields fields = std::move(grant);
    fields.insert(fields.end(), {{"client_id", config_.clientId},
                                 {"scope", std::string(TeamsConfig::kScope)},
                                 {"redirect_uri", config_.redirectUri},
                                 {"client_secret", config_.clientSecret}});
    fields.insert(fields.end(), extra.begin(), extra.end());
    HttpRequest request;
    request.method = "POST";
    request.url = config_.tokenEndpoint();
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = formEncode(fields);
    request.carriesSecret = true;
    request.timeout = timeout_;
    request.stop = std::move(stop);
    Log("TeamsApp http stream data size: " + std::to_string(request.body.size()) + " bytes");
    Log("TeamsApp Sending http POST request to server for getting oAuthToken");
    const HttpResponse response = http_.perform(request);
    // A transport error, time-out or stop never reaches the parsing below, and it always counts as
    // Failed.
    if (!response.ok()) {
        Log("TeamsApp Error in response error: " + response.error);
        Log("TeamsApp GetBearerToken Exit7");
        return Failed(response.error);
    }
    // The reply holds tokens: only its size is logged.
    Log("TeamsApp GetBearerToken - data size: " + std::to_string(response.body.size()) +
        " bytes, HTTP status " + std::to_string(response.status));
    // Only a passing failure leaves the value to be sent again; every other answer without tokens
    // is final for it, so that no attempt repeats a request that cannot succeed.
    const bool serverFailing = response.status >= 500;
    // The same missing-token answer is Refused below status 500 and Failed at 500 or above. For
    // example, a 400 reply with no token_type is Refused, while a 503 with the same body is
    // Failed.
    const auto noTokens = [serverFailing](std::string why) {
        return Ended(serverFailing ? TokenReply::Outcome::Failed : TokenReply::Outcome::Refused,
                     std::move(why));
    };
    const nlohmann::json reply = ParseBoundedJson(response.body);
    // A body that is not a JSON object is Failed whatever the status, so it can be tried again.
    if (!reply.is_object()) {
        Log("TeamsApp tokenType nil");
        Log("TeamsApp etBearerToken Exit8");
        return Failed("the reply is not a JSON object");
    }
    // The presence of the member decides the branch, not its type. An "error" that is an object or
    // null gives empty text and is reported as "error".
    if (reply.contains("error")) {
        const std::string error = Text(reply, "error");
        Log("TeamsApp GetBearerToken error: " + error);
        // temporarily_unavailable and server_error are Failed even under a 4xx status, taking
        // precedence over noTokens.
        if (PassingError(error)) return Failed(error);
        return noTokens(error.empty() ? "error" : error);
    }
    if (!reply.contains("token_type")) {
        Log("TeamsApp tokenType nil");
        Log("TeamsApp etBearerToken Exit8");
        return noTokens("no token_type");
    }
    // Text turns a numeric expires_in such as 3599 into "3599". A value of any other type reads as
    // empty and makes the reply Refused (or Failed at 500 or above).
    TeamsTokens tokens{Text(reply, "access_token"), Text(reply, "expires_in"), Text(reply, "refresh_token")};
    if (tokens.accessToken.empty() || tokens.expiresIn.empty() || tokens.refreshToken.empty())
        return noTokens("a token value is missing");
    // Stored with the scheme prefix, so callers can use it unchanged as the Authorization header
    // value.
    tokens.accessToken = "Bearer " + tokens.accessToken;
    Log("TeamsApp GetBearerCwtToken Exit");
    return {TokenReply::Outcome::Complete, std::move(tokens), {}};
}

// For example, " +3599s" skips the blank, reads "+", takes the digits 3599 and stops at "s"; 3599
// then falls in 3301..3600 and becomes 3300. "abc" gives 0, and "-5" gives -5.
std::int64_t RefreshIntervalFromExpiresIn(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // Once value reaches kMax it stops growing. Below it, value*10+9 stays under the int64
    // maximum, so no digit can overflow.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value < kMax ? value * 10 + (text[i] - '0') : value;  // saturates instead of overflowing
    if (negative) value = -value;
    if (value > 3300 && value <= 3600) value = 3300;
    return value;
}
