/*
 * Queries on a finished response: curl's time-out code, and a header lookup that ignores the
 * name's case.
 */
#include "services/http/HttpResponse.h"

#include <curl/curl.h>

#include "services/http/UrlParts.h"

bool HttpResponse::timedOut() const { return result == CURLE_OPERATION_TIMEDOUT; }

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    auto it = headers.find(asciiLower(name));
    if (it == headers.end()) return std::nullopt;
    return it->second;
}
