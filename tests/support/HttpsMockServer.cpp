#include "support/HttpsMockServer.h"

#include <httplib.h>

#include <algorithm>

namespace {
// Goes through unsigned char so bytes above 127 are passed to std::tolower as valid values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
}  // namespace

std::optional<std::string> MockRequest::header(const std::string& name) const {
    const std::string key = lower(name);
    // Stored names are already lower case because dispatch lowers them, so only the asked name is
    // lowered; the first match in arrival order wins.
    for (const auto& [n, v] : headers)
        if (n == key) return v;
    return std::nullopt;
}

std::vector<std::string> MockRequest::param(const std::string& name) const {
    std::vector<std::string> out;
    // Values of one key come back in the order they were inserted; an absent name gives an empty
    // vector.
    auto [first, last] = params.equal_range(name);
    for (auto it = first; it != last; ++it) out.push_back(it->second);
    return out;
}

HttpsMockServer::HttpsMockServer(std::vector<std::string> names, Scheme scheme,
                                 std::shared_ptr<TestCertificateAuthority> ca)
    : names_(std::move(names)), scheme_(scheme), ca_(std::move(ca)) {
    if (scheme_ == Scheme::Https) {
        // When the CA is invalid or cannot issue, error_ is set and port_ stays 0, so started() is
        // false.
        if (!ca_) ca_ = TestCertificateAuthority::shared();
        auto certificate = ca_->valid() ? ca_->issue(names_) : std::nullopt;
        if (!certificate) {
            error_ = "no test certificate: " + ca_->error();
            return;
        }
        server_ =
            std::make_unique<httplib::SSLServer>(certificate->certificate.c_str(), certificate->key.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) {
        error_ = "server not valid";
        return;
    }
    auto dispatch = [this](const httplib::Request& in, httplib::Response& out) {
        MockRequest request;
        request.method = in.method;
        request.path = in.path;
        request.target = in.target;
        for (const auto& [k, v] : in.params) request.params.emplace(k, v);
        for (const auto& [k, v] : in.headers) request.headers.emplace_back(lower(k), v);
        request.body = in.body;
        MockResponse response;
        serve(std::move(request), response);
        out.status = response.status;
        for (const auto& [k, v] : response.headers) out.headers.emplace(k, v);
        // stream comes before chunked and cutOffAfter, and body is then ignored.
        if (response.stream) {
            out.set_chunked_content_provider(
                response.contentType, [stream = response.stream](std::size_t sent, httplib::DataSink& sink) {
                    std::string piece;
                    // A false return marks the last piece: it is written when it is not empty,
                    // then done() ends the body; a failed write returns false and stops the
                    // transfer.
                    if (!stream(sent, piece)) {
                        if (!piece.empty() && !sink.write(piece.data(), piece.size())) return false;
                        sink.done();
                        return true;
                    }
                    return sink.write(piece.data(), piece.size());
                });
            return;
        }
        if (response.chunked) {
            out.set_chunked_content_provider(
                response.contentType, [body = response.body](std::size_t offset, httplib::DataSink& sink) {
                    // For example, a 10000-byte body goes out as 4096, 4096 and 1808 bytes, then
                    // done().
                    constexpr std::size_t kChunk = 4096;
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(body.data() + offset, std::min(kChunk, body.size() - offset));
                });
            return;
        }
        if (!response.cutOffAfter) {
            out.set_content(response.body, response.contentType.c_str());
            return;
        }
        // For example, a 100-byte body with cutOffAfter 40 announces 100 bytes but sends only
        // bytes 0 to 39; a cut above the length sends everything.
        const std::size_t cut = std::min(*response.cutOffAfter, response.body.size());
        out.set_content_provider(
            response.body.size(), response.contentType,
            [body = response.body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset >= cut) return false;  // ends the connection
                return sink.write(body.data() + offset, std::min(length, cut - offset));
            });
    };
    // Every method on any path reaches dispatch, so a path without a handler gets serve()'s 404
    // text.
    const std::string any = ".*";
    server_->Get(any, dispatch);
    server_->Post(any, dispatch);
    server_->Put(any, dispatch);
    server_->Delete(any, dispatch);
    server_->Patch(any, dispatch);
    server_->Options(any, dispatch);
    const int port = server_->bind_to_any_port("127.0.0.1");
    // Without a port the thread is never started, so the destructor has nothing to join.
    if (port <= 0) {
        error_ = "cannot listen on 127.0.0.1";
        return;
    }
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Cleared however listen_after_bind returns, so both the wait below and the destructor's
        // stop loop end.
        listening_ = false;
    });
    // stop() does nothing before the accept loop runs, so the server must be running before a
    // test can end (or have given up listening).
    while (!server_->is_running() && listening_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    port_ = port;
}

HttpsMockServer::~HttpsMockServer() {
    // Releasing first wakes requests parked in serve(); stop() is repeated until the loop has
    // ended, since one stop can come before the loop runs.
    release();
    if (thread_.joinable()) {
        while (listening_) {
            server_->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread_.join();
    }
}

std::string HttpsMockServer::caFile() const {
    return scheme_ == Scheme::Https && ca_ ? ca_->caFile().string() : "";
}

std::vector<std::string> HttpsMockServer::connectTo() const {
    std::vector<std::string> out;
    const char* port = scheme_ == Scheme::Https ? ":443:" : ":80:";
    for (const auto& name : names_) out.push_back(name + port + "127.0.0.1:" + std::to_string(port_));
    return out;
}

std::string HttpsMockServer::origin(const std::string& name) const {
    return (scheme_ == Scheme::Https ? "https://" : "http://") + name;
}

void HttpsMockServer::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{method, path}] = std::move(handler);
}

void HttpsMockServer::reply(const std::string& method, const std::string& path, MockResponse response) {
    // The response is copied into the handler, so every matching request gets the same reply.
    on(method, path, [response](const MockRequest&, MockResponse& out) { out = response; });
}

void HttpsMockServer::hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    heldPaths_.insert(path);
    // Clearing releasing_ makes new requests to held paths wait again after an earlier release.
    releasing_ = false;
}

void HttpsMockServer::release() {
    std::lock_guard lock(mutex_);
    heldPaths_.clear();
    releasing_ = true;
    changed_.notify_all();
}

bool HttpsMockServer::waitForHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // heldCount_ is never lowered, so once one held request has arrived, later calls return true
    // at once.
    return changed_.wait_for(lock, timeout, [this] { return heldCount_ > 0; });
}

void HttpsMockServer::serve(MockRequest request, MockResponse& response) {
    Handler handler;
    {
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        // The request is recorded before it waits, so requests() shows it while it is held.
        if (heldPaths_.count(request.path)) {
            ++heldCount_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return releasing_; });
        }
        auto it = handlers_.find({request.method, request.path});
        // The handler is copied under the lock and run outside it, so a handler may call on() or
        // requests() without deadlock.
        if (it != handlers_.end()) handler = it->second;
    }
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.body = "no handler";
    }
}

std::vector<MockRequest> HttpsMockServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<MockRequest> HttpsMockServer::requestsTo(const std::string& path) const {
    std::vector<MockRequest> out;
    // requests() returns a copy taken under the lock, so the filter works on a snapshot.
    for (auto& r : requests())
        if (r.path == path) out.push_back(r);
    return out;
}

bool HttpsMockServer::sawText(const std::string& text) const {
    for (const auto& r : requests()) {
        if (r.target.find(text) != std::string::npos || r.body.find(text) != std::string::npos) return true;
        // Only header values are searched, not header names.
        for (const auto& [k, v] : r.headers)
            if (v.find(text) != std::string::npos) return true;
    }
    return false;
}
