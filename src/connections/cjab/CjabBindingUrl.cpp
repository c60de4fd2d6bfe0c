#include "connections/cjab/CjabBindingUrl.h"

#include <algorithm>

#include "services/http/UrlParts.h"

bool IsCjabBindingUrlAllowed(std::string_view url) {
    // The page reads the URL by the browser's rules, which also drop tabs and line breaks, trim
    // blanks and end the host at a backslash; the URL library does none of that, so such a URL is
    // refused rather than read two ways.
    const bool ambiguous = url.empty() || url.front() == ' ' || url.back() == ' ' ||
                           std::any_of(url.begin(), url.end(), [](char c) {
                               return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\';
                           });
    if (ambiguous) return false;
    const auto parts = UrlParts::parse(url);
    if (!parts) return false;
    return parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host));
}
