#pragma once
#include <optional>
#include <string>
#include <string_view>

// The parts of an absolute http(s) URL the request policy looks at.
struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, IPv6 without brackets
    int port = 0;        // the given port, else the scheme's default

    // Parses an absolute URL; nullopt for a relative or malformed one.
    static std::optional<UrlParts> parse(std::string_view url);
};

// ASCII lower case of text (other bytes unchanged).
std::string asciiLower(std::string_view text);
// True for localhost, 127.0.0.0/8 and ::1 (the host as UrlParts gives it).
bool isLoopbackHost(std::string_view host);
