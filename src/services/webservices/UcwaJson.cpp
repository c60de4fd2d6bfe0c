/*
 * Joins a server's path onto the host of base, and turns down links that could reach another host.
 */
#include "services/webservices/UcwaJson.h"

#include "services/http/UrlParts.h"

std::optional<std::string> UcwaAbsoluteLink(const std::string& base, const std::string& link) {
    const bool path = link.starts_with('/') && !link.starts_with("//");
    if (!path || link.find_first_of("@\\") != std::string::npos || link.find("://") != std::string::npos)
        return std::nullopt;
    const auto parts = UrlParts::parse(base);
    const std::string scheme = base.find("https") != std::string::npos ? "https://" : "http://";
    std::string host = parts ? parts->host : std::string();
    // An IPv6 host holds colons and needs brackets in a URL, e.g. ::1 becomes [::1]. The port of
    // base is never carried over.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return scheme + host + link;
}
