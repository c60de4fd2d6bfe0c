#pragma once
#include <string>
#include <string_view>

// What a client may request. A refused request or redirect is never sent.
struct HttpPolicy {
    enum class PlainHttp {
        LoopbackOnly,          // http only to 127.0.0.0/8, ::1, localhost
        AnyHostWithoutSecret,  // http to any host for a request without a secret (discovery GETs)
    };
    PlainHttp plainHttp = PlainHttp::LoopbackOnly;
    // A secret may go over plain http to a loopback address (a local stand-in of a service; the
    // request never leaves the machine).
    bool secretsToLoopbackHttp = false;
    // Redirects followed per request; one more ends it with CURLE_TOO_MANY_REDIRECTS.
    int maxRedirects = 10;

    // Why url may not be requested, or empty when it may. A secret goes only over https (which is
    // always verified).
    std::string refusal(std::string_view url, bool carriesSecret) const;
    // Why a redirect from `from` to `to` may not be followed, or empty when it may. A request
    // carrying a secret follows only to the same https host and port.
    std::string redirectRefusal(std::string_view from, std::string_view to, bool carriesSecret) const;
};
