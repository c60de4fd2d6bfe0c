#include "services/http/UrlParts.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

namespace {
struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(h, which, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
    CurlString owned(raw);
    return std::string(raw);
}
}  // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view url) {
    std::unique_ptr<CURLU, UrlHandleDeleter> h(curl_url());
    if (!h) return std::nullopt;
    const std::string text(url);
    // No guessing of a scheme: a relative or scheme-less URL is not one we may request.
    if (curl_url_set(h.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(h.get(), CURLUPART_SCHEME);
    auto host = part(h.get(), CURLUPART_HOST);
    auto port = part(h.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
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
