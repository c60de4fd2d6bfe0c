#pragma once
#include <chrono>
#include <string>

#include "services/http/HttpConfig.h"

// How the Skype for Business web-services client reaches its servers.
struct WebServicesConfig {
    // CA file and CONNECT_TO list (empty in production); the request time-out (30 s).
    HttpConfig http;
    // Time-out of one event-channel GET.
    std::chrono::milliseconds eventChannelTimeout{std::chrono::seconds(10)};
    // Bound of a header probe.
    std::chrono::milliseconds probeTimeout{std::chrono::seconds(15)};
    // Pause before each event-channel request.
    std::chrono::milliseconds eventChannelPause{std::chrono::seconds(1)};
    // Unusable event-channel answers in a row (not JSON, no senders) that count as a lost channel.
    int maxUnusableEventAnswers = 30;
    // The identity platform's sign-in host (the same setting as the Teams identity base URL); it and
    // the token service it names may receive secrets outside the sign-in domains.
    std::string identityHost = "login.microsoftonline.com";
};
