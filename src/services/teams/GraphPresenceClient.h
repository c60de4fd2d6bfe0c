#pragma once
#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "services/teams/TeamsConfig.h"

class HttpClient;

// One presence answer of Microsoft Graph.
struct PresenceReply {
    enum class Kind {
        Word,     // word holds the presence word ("Online", "Busy", ..., "OnCall")
        Unknown,  // an availability outside the known words: keep polling, status unchanged
        None,     // no availability (error reply, not JSON, transport error, time-out, stop)
    };
    Kind kind = Kind::None;
    std::string word;
};

// Microsoft Graph's presence of the signed-in user: GET {graph}/beta/me/presence with the access
// token, 10 s at most, a stop ends it at once. Availability and activity are matched without
// regard to case; an activity "InACall" makes it "OnCall", with any availability or none.
class GraphPresenceClient {
public:
    static constexpr std::chrono::seconds kTimeout{10};

    // timeout: the longest a request may take (tests shorten it).
    GraphPresenceClient(HttpClient& http, TeamsConfig config, std::chrono::milliseconds timeout = kTimeout);

    // accessToken: the whole Authorization value ("Bearer ...").
    PresenceReply GetPresenceFromMicrosoftGraph(std::string_view accessToken, std::stop_token stop);

private:
    HttpClient& http_;
    const TeamsConfig config_;
    const std::chrono::milliseconds timeout_;
};
