#pragma once
#include <optional>
#include <string>
#include <string_view>

// The parts of an absolute http(s) URL the request policy looks at.
struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // ASCII form (see asciiHostName), lower case, IPv6 without brackets
    int port = 0;        // the given port, else the scheme's default

    // Parses an absolute URL; nullopt for a relative or malformed one, or one whose host has no
    // ASCII form.
    static std::optional<UrlParts> parse(std::string_view url);
};

// The ASCII form of a host name, in lower case: a name written with letters beyond ASCII is given
// as IDNA (punycode) labels, "Bücher.example" as "xn--bcher-kva.example", which is the name that is
// looked up and that the server's certificate must carry. An ASCII name is only lower-cased. None
// for a name that has no such form (bytes that are not UTF-8, characters IDNA does not allow).
std::optional<std::string> asciiHostName(std::string_view host);
// url with its host in the ASCII form; url itself when the host already is ASCII. None for a URL
// that UrlParts::parse refuses.
std::optional<std::string> asciiUrl(std::string_view url);
// ASCII lower case of text (other bytes unchanged).
std::string asciiLower(std::string_view text);
// True for localhost, 127.0.0.0/8 and ::1 (the host as UrlParts gives it).
bool isLoopbackHost(std::string_view host);
