#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/teams/TeamsConfig.h"

class HttpClient;

// A complete token answer: all three values non-empty.
struct TeamsTokens {
    std::string accessToken;  // "Bearer " followed by the access token
    std::string expiresIn;    // seconds, as received (a number becomes its decimal text)
    std::string refreshToken;
};

// How a token request ended.
struct TokenReply {
    enum class Outcome {
        Complete,  // tokens holds the answer
        Refused,   // the endpoint answered without tokens (an OAuth error such as invalid_grant or
                   // invalid_client, no token_type, a value missing): sending the value again cannot mend it
        Failed,    // a passing failure: nothing sent, transport error, time-out, stop, an HTTP 5xx, a
                   // reply that is not a JSON object, or the server busy or failing (temporarily_unavailable,
                   // server_error)
    };
    Outcome outcome = Outcome::Failed;
    std::optional<TeamsTokens> tokens;
    std::string error;  // the OAuth error word, or why it failed (never a secret)
};

// The identity platform's token endpoint: redeems an authorization code (with its PKCE verifier)
// or a refresh token. Synchronous on the calling thread, 30 s at most; a stop ends it at once.
class TeamsTokenClient {
public:
    static constexpr std::chrono::seconds kTimeout{30};

    // timeout: the longest a request may take (tests shorten it).
    TeamsTokenClient(HttpClient& http, TeamsConfig config, std::chrono::milliseconds timeout = kTimeout);

    TokenReply GetBearerTokenForCode(std::string_view code, std::string_view codeVerifier,
                                     std::stop_token stop);
    TokenReply GetBearerTokenUsingRefreshToken(std::string_view refreshToken, std::stop_token stop);

private:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Posts the grant's fields, the registration's and then the extra ones; nothing for an empty value.
    TokenReply GetBearerToken(std::string_view tokenTypeNeeded, std::string_view value, Fields grant,
                              const Fields& extra, std::stop_token stop);

    HttpClient& http_;
    const TeamsConfig config_;
    const std::chrono::milliseconds timeout_;
};

// The refresh interval for an "expires_in" text: its leading integer (blanks, an optional sign,
// digits; 0 without digits), with 3301 to 3600 brought down to 3300 so a refresh comes before
// the hour runs out.
std::int64_t RefreshIntervalFromExpiresIn(std::string_view expiresIn);
