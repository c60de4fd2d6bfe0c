#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The outcome of one HttpClient::perform.
struct HttpResponse {
    // result: 0 when an answer arrived (whatever its status), a CURLcode otherwise, or one of these.
    static constexpr int kOk = 0;
    static constexpr int kStopped = 1000;          // the request's stop token ended it
    static constexpr int kRefusedByPolicy = 1001;  // the policy refused the request or a redirect
    static constexpr int kSinkFailed = 1002;       // the streaming sink file could not be written
    static constexpr int kBodyTooLarge = 1003;     // the body grew past the request's limit

    int result = kOk;
    // Why it failed, for the log (never holds the request's body or headers).
    std::string error;
    long status = 0;
    // Names in lower case; a repeated header's values joined with ", ".
    std::map<std::string, std::string> headers;
    std::string body;
    // The URL that gave this answer, after redirects.
    std::string effectiveUrl;
    int redirects = 0;
    // Every URL asked, in order: the request's, then each redirect's target; the last one gave the
    // answer. Hosts are in their ASCII form (asciiUrl). Empty when the policy refused the request.
    std::vector<std::string> hops;

    bool ok() const { return result == kOk; }
    // True when curl gave up waiting (total, connect or low-speed time-out).
    bool timedOut() const;
    // The value of a header (any case of name), if the answer carried it.
    std::optional<std::string> header(std::string_view name) const;
};
