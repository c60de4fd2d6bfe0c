#pragma once
#include <memory>

#include "services/http/CurlLibrary.h"
#include "services/http/HttpConfig.h"
#include "services/http/HttpPolicy.h"
#include "services/http/HttpRequest.h"
#include "services/http/HttpResponse.h"

// One service's HTTP client over libcurl: its own in-memory cookie jar (shared by all its
// requests), TLS verification always on, every request checked against its policy before it is
// sent. libcurl is loaded only while requests run (CurlLibrary). Callable from several threads at
// once.
class HttpClient {
public:
    explicit HttpClient(HttpConfig config = {}, HttpPolicy policy = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Runs the request on the calling thread and returns when it is done, failed, timed out or
    // was stopped; follows redirects as the policy allows. Sends an empty "Expect:" header.
    HttpResponse perform(const HttpRequest& request);
    // Forgets every cookie of this client's jar.
    void clearCookies();

    const HttpConfig& config() const { return config_; }
    const HttpPolicy& policy() const { return policy_; }

private:
    struct Transfer;
    void transferOnce(const CurlLibrary::Api& curl, CURLSH* share, Transfer& transfer,
                      HttpResponse& response);

    const HttpConfig config_;
    const HttpPolicy policy_;
    struct CookieJar;
    std::unique_ptr<CookieJar> jar_;
};
