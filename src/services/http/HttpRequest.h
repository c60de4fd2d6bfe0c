#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One request for HttpClient::perform.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent as given, in order ("Name", "value").
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The request holds a password, token or ticket: it goes only over verified https and is
    // redirected only to the same https host.
    bool carriesSecret = false;
    // Follow http redirects (at most HttpPolicy::maxRedirects); false returns the 3xx answer itself.
    bool followRedirects = true;
    // On top of the client's policy: why a redirect from one URL to the next may not be followed
    // (empty when it may). A refused redirect ends the request with HttpResponse::kRefusedByPolicy.
    std::function<std::string(std::string_view from, std::string_view to)> redirectRefusal;
    // Replaces the client's default total time-out.
    std::optional<std::chrono::milliseconds> timeout;
    // A stop request ends the transfer at once (result HttpResponse::kStopped).
    std::stop_token stop;

    // Streaming download: the body goes to this file (created 0600, replaced) instead of memory.
    // Such a request has no total time-out; it ends when fewer than lowSpeedBytesPerSecond arrive
    // during lowSpeedTime.
    std::optional<std::filesystem::path> sinkFile;
    std::int64_t lowSpeedBytesPerSecond = 1;
    std::chrono::seconds lowSpeedTime{60};

    // Replies held in memory (JSON, XML, text) are at most this long, counted after content
    // decoding, so a small compressed answer cannot inflate without bound.
    static constexpr std::uint64_t kMaxReplyBytes = std::uint64_t{4} << 20;
    // A streaming download is at most this long unless the request names its own limit.
    static constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t{512} << 20;
    // The longest body (after decoding) this request accepts; a longer one aborts the transfer,
    // and an announced length over it ends the transfer before the body comes (result
    // HttpResponse::kBodyTooLarge). Unset: kMaxReplyBytes, or kMaxDownloadBytes for a streaming
    // download.
    std::optional<std::uint64_t> maxBodyBytes;
    std::uint64_t bodyLimit() const {
        return maxBodyBytes.value_or(sinkFile ? kMaxDownloadBytes : kMaxReplyBytes);
    }

    // Adds one header line.
    HttpRequest& header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};
