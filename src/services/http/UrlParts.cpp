#include "services/http/UrlParts.h"

#include <arpa/inet.h>

#include <string>

#include "services/http/CurlLibrary.h"

namespace {

std::optional<std::string> part(const CurlLibrary::Api& curl, CURLU* h, CURLUPart which, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl.url_get(h, which, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
    std::string text(raw);
    curl.free(raw);
    return text;
}

}  // namespace

// Parsed by libcurl itself, so the policy looks at the same host curl then connects to.
std::optional<UrlParts> UrlParts::parse(std::string_view url) {
    const CurlLibrary::Use use = CurlLibrary::acquire();
    if (!use.ok()) return std::nullopt;
    const CurlLibrary::Api& curl = use.api();
    struct Handle {
        const CurlLibrary::Api& curl;
        CURLU* h;
        ~Handle() {
            if (h) curl.url_cleanup(h);
        }
    } handle{curl, curl.url()};
    CURLU* const h = handle.h;
    if (!h) return std::nullopt;
    const std::string text(url);
    // No guessing of a scheme: a relative or scheme-less URL is not one we may request.
    if (curl.url_set(h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(curl, h, CURLUPART_SCHEME);
    auto host = part(curl, h, CURLUPART_HOST);
    auto port = part(curl, h, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty()) return std::nullopt;
    UrlParts parts;
    parts.scheme = asciiLower(*scheme);
    parts.host = asciiLower(*host);
    if (parts.host.size() > 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    if (port) parts.port = std::atoi(port->c_str());
    return parts;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isLoopbackHost(std::string_view host) {
    const std::string h = asciiLower(host);
    if (h == "localhost" || h == "localhost.") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}
