/*
 * Decides whether a URL may be requested: https passes, other schemes fail, and plain http passes
 * only under the loopback and secret rules. A redirect target must pass the same check.
 */
#include "services/http/HttpPolicy.h"

#include "services/http/UrlParts.h"

std::string HttpPolicy::refusal(std::string_view url, bool carriesSecret) const {
    const auto parts = UrlParts::parse(url);
    if (!parts) return "not an absolute URL";
    if (parts->scheme == "https") return {};
    if (parts->scheme != "http") return "scheme " + parts->scheme + " is not allowed";
    // A secret over plain http needs both secretsToLoopbackHttp and a loopback host.
    if (carriesSecret && !(secretsToLoopbackHttp && isLoopbackHost(parts->host)))
        return "a secret goes only over https";
    if (plainHttp == PlainHttp::AnyHostWithoutSecret || isLoopbackHost(parts->host)) return {};
    return "plain http only to a loopback address";
}

std::string HttpPolicy::redirectRefusal(std::string_view from, std::string_view to,
                                        bool carriesSecret) const {
    if (std::string why = refusal(to, carriesSecret); !why.empty()) return why;
    if (!carriesSecret) return {};
    const auto a = UrlParts::parse(from);
    const auto b = UrlParts::parse(to);
    // With a secret, the target must keep the source's host and port exactly.
    if (!a || !b || a->host != b->host || a->port != b->port)
        return "a request carrying a secret is redirected only to the same https host";
    return {};
}
