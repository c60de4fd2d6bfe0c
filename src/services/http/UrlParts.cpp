#include "services/http/UrlParts.h"

#include <arpa/inet.h>
#include <idn2.h>

#include <algorithm>
#include <string>

#include "services/http/CurlLibrary.h"

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An absolute URL parsed by libcurl itself, so the policy looks at the same host curl then
// connects to. Not ok() for a relative or malformed URL, or when libcurl cannot be loaded.
class CurlUrl {
public:
    explicit CurlUrl(std::string_view url) : use_(CurlLibrary::acquire()) {
        if (!use_.ok()) return;
        handle_ = use_.api().url();
        const std::string text(url);
        // No guessing of a scheme: a relative or scheme-less URL is not one we may request.
        if (handle_ &&
            use_.api().url_set(handle_, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
            ok_ = true;
    }
    ~CurlUrl() {
        if (handle_) use_.api().url_cleanup(handle_);
    }
    CurlUrl(const CurlUrl&) = delete;
    CurlUrl& operator=(const CurlUrl&) = delete;

    bool ok() const { return ok_; }
    std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const {
        char* raw = nullptr;
        if (use_.api().url_get(handle_, which, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
        std::string text(raw);
        use_.api().free(raw);
        return text;
    }
    bool setHost(const std::string& host) {
        return use_.api().url_set(handle_, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK;
    }

private:
    const CurlLibrary::Use use_;
    CURLU* handle_ = nullptr;
    bool ok_ = false;
};

}  // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view url) {
    const CurlUrl parsed(url);
    if (!parsed.ok()) return std::nullopt;
    auto scheme = parsed.part(CURLUPART_SCHEME);
    // curl gives a host as it was written (percent-encoding undone), letters of any script.
    auto host = parsed.part(CURLUPART_HOST);
    auto port = parsed.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty()) return std::nullopt;
    const auto ascii = asciiHostName(*host);
    if (!ascii) return std::nullopt;
    UrlParts parts;
    parts.scheme = asciiLower(*scheme);
    parts.host = *ascii;
    if (parts.host.size() > 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    if (port) parts.port = std::atoi(port->c_str());
    return parts;
}

std::optional<std::string> asciiHostName(std::string_view host) {
    if (isAscii(host)) return asciiLower(host);
    const std::string text(host);
    if (text.find('\0') != std::string::npos) return std::nullopt;
    // libidn2 rather than libcurl's own conversion (CURLU_PUNYCODE, which fails on every such name
    // in the libcurl of Debian 12), with the processing libcurl applies when it looks a name up:
    // UTS #46 non-transitional on the NFC form, transitional for a name only IDNA2003 allows.
    const auto* input = reinterpret_cast<const uint8_t*>(text.c_str());
    uint8_t* output = nullptr;
    int rc = idn2_lookup_u8(input, &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (rc != IDN2_OK) {
        idn2_free(output);
        output = nullptr;
        rc = idn2_lookup_u8(input, &output, IDN2_TRANSITIONAL);
    }
    std::optional<std::string> ascii;
    if (rc == IDN2_OK && output) ascii = std::string(reinterpret_cast<const char*>(output));
    idn2_free(output);
    if (!ascii || ascii->empty() || !isAscii(*ascii)) return std::nullopt;
    return asciiLower(*ascii);
}

std::optional<std::string> asciiUrl(std::string_view url) {
    CurlUrl parsed(url);
    if (!parsed.ok()) return std::nullopt;
    const auto host = parsed.part(CURLUPART_HOST);
    if (!host || host->empty()) return std::nullopt;
    if (isAscii(*host)) return std::string(url);
    const auto ascii = asciiHostName(*host);
    if (!ascii || !parsed.setHost(*ascii)) return std::nullopt;
    return parsed.part(CURLUPART_URL);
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
