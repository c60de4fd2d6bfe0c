#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TestCertificateAuthority.h"

namespace httplib {
class Server;
}

// A request as the mock received it.
struct MockRequest {
    std::string method;
    std::string path;                                          // without the query
    std::string target;                                        // path and raw query as sent
    std::multimap<std::string, std::string> params;            // decoded query parameters
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
    std::string body;

    // The first value of a header (name in any case).
    std::optional<std::string> header(const std::string& name) const;
    // Every value of a query parameter.
    std::vector<std::string> param(const std::string& name) const;
};

// The answer a handler gives; headers may repeat.
struct MockResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "text/plain";
    // Announces the whole body's length but closes the connection after this many bytes of it.
    std::optional<std::size_t> cutOffAfter = std::nullopt;
    // Sends the body in chunks, without announcing its length.
    bool chunked = false;
    // When set, the body is made piece by piece while it is sent, never held whole (for bodies
    // of any length): called with the number of bytes sent so far, it fills the next piece and
    // returns false when the body is complete. Sent chunked; body is then unused.
    std::function<bool(std::uint64_t sent, std::string& piece)> stream = nullptr;
};

// An HTTP(S) server on 127.0.0.1 (cpp-httplib) for client tests. The https form serves a
// certificate for the given names signed by a test CA; a client reaches the names through
// connectTo(). Every request is recorded; handlers are found by method and exact path (none: 404).
class HttpsMockServer {
public:
    using Handler = std::function<void(const MockRequest&, MockResponse&)>;
    enum class Scheme { Https, Http };

    // names: the host names clients use (e.g. "login.test"); ca: the CA signing the certificate
    // (nullptr: TestCertificateAuthority::shared()).
    explicit HttpsMockServer(std::vector<std::string> names, Scheme scheme = Scheme::Https,
                             std::shared_ptr<TestCertificateAuthority> ca = nullptr);
    ~HttpsMockServer();
    HttpsMockServer(const HttpsMockServer&) = delete;
    HttpsMockServer& operator=(const HttpsMockServer&) = delete;

    // False when the certificate or the listening socket could not be made (see error()).
    bool started() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // The CA certificate a client must trust (empty for the http form).
    std::string caFile() const;
    // "name:443:127.0.0.1:port" for each name (":80:" for the http form), for HttpConfig::connectTo.
    std::vector<std::string> connectTo() const;
    // "https://name" or "http://name" (no trailing slash).
    std::string origin(const std::string& name) const;

    // Answers method + path with handler (replacing an earlier one).
    void on(const std::string& method, const std::string& path, Handler handler);
    // Answers method + path with a fixed reply.
    void reply(const std::string& method, const std::string& path, MockResponse response);

    // Requests to path wait (after being recorded) until release() or the server goes.
    void hold(const std::string& path);
    void release();
    // Waits until a held request arrived; false after timeout.
    bool waitForHeld(std::chrono::milliseconds timeout);

    std::vector<MockRequest> requests() const;
    // The recorded requests for path.
    std::vector<MockRequest> requestsTo(const std::string& path) const;
    // True when any recorded request (target, header or body) contains text.
    bool sawText(const std::string& text) const;

private:
    void serve(MockRequest request, MockResponse& response);

    std::vector<std::string> names_;
    Scheme scheme_;
    std::shared_ptr<TestCertificateAuthority> ca_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listening_{true};
    int port_ = 0;
    std::string error_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::vector<MockRequest> requests_;
    std::set<std::string> heldPaths_;
    int heldCount_ = 0;
    bool releasing_ = false;
};
