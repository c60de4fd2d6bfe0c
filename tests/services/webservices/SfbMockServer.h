#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/HttpsMockServer.h"

// A Skype for Business server for one sign-in name "ann@corp.test" with the password kPassword:
// discovery on lyncdiscoverinternal.corp.test (https and http), the pool webpool.corp.test with the
// OAuth challenge, the token service and UCWA. Tests change single answers through https / plain.
class SfbMockServer {
public:
    static constexpr const char* kPassword = "p&=+%w<rd";
    static constexpr const char* kAccessToken = "cwt-SECRET-0123456789";
    static constexpr const char* kUserUrl =
        "https://webpool.corp.test/Autodiscover/AutodiscoverService.svc/root/user";
    static constexpr const char* kOAuthUrl =
        "https://webpool.corp.test/Autodiscover/AutodiscoverService.svc/root/oauth/user";
    static constexpr const char* kApplicationsPath = "/ucwa/oauth/v1/applications";
    static constexpr const char* kEventsPath = "/ucwa/oauth/v1/applications/101/events";
    static constexpr const char* kPresencePath = "/ucwa/oauth/v1/applications/101/me/presence";

    SfbMockServer()
        : https(
              {"lyncdiscoverinternal.corp.test", "lyncdiscover.corp.test", "webpool.corp.test", "evil.test"}),
          plain({"lyncdiscoverinternal.corp.test", "lyncdiscover.corp.test"}, HttpsMockServer::Scheme::Http) {
        https.reply("GET", "/",
                    xml(std::string("<Link token=\"User\" href=\"") + kUserUrl +
                        "\"/><Link token=\"OAuth\" href=\"" + kOAuthUrl + "\"/>"));
        https.on("GET", "/Autodiscover/AutodiscoverService.svc/root/oauth/user",
                 [](const MockRequest& request, MockResponse& out) {
                     if (!request.header("authorization")) {
                         out.status = 401;
                         out.headers = {
                             {"WWW-Authenticate", "Bearer trusted_issuers=\"\", client_id=\"00000004\""},
                             {"WWW-Authenticate",
                              "MsRtcOAuth href=\"https://WebPool.corp.test/WebTicket/oauthtoken\","
                              "grant_type=\"urn:microsoft.rtc:windows,urn:microsoft.rtc:anonmeeting,"
                              "password\""}};
                         out.body = "challenge";
                         return;
                     }
                     out.contentType = "application/xml";
                     out.body =
                         "<AutodiscoverResponse><User><Link token=\"Ucwa\" "
                         "href=\"https://webpool.corp.test/ucwa/oauth/v1/applications\"/></User>"
                         "</AutodiscoverResponse>";
                 });
        // The client asks for the token service in lower case (IIS paths ignore case).
        for (const char* path : {"/WebTicket/oauthtoken", "/webticket/oauthtoken"})
            https.on("POST", path, [](const MockRequest& request, MockResponse& out) {
                out.contentType = "application/json";
                const auto password = request.params.find("password");
                const auto user = request.params.find("username");
                if (password != request.params.end() && password->second == kPassword &&
                    user != request.params.end() && user->second == "ann@corp.test")
                    out.body = std::string("{\"token_type\":\"Bearer\",\"access_token\":\"") + kAccessToken +
                               "\",\"expires_in\":28799}";
                else
                    out.body = "{\"error\":\"invalid_grant\"}";
            });
        https.on("POST", kApplicationsPath, [this](const MockRequest&, MockResponse& out) {
            out.contentType = "application/json";
            const int n = applicationPosts++;
            out.body = n % 2 == 0
                           ? "{\"_embedded\":{\"me\":{\"name\":\"Ann "
                             "Example\",\"_links\":{\"makeMeAvailable\":{\"href\":"
                             "\"/ucwa/oauth/v1/applications/101/me/makeMeAvailable\"}}}}}"
                           : std::string("{\"_links\":{\"events\":{\"href\":\"") + kEventsPath +
                                 "?ack=1\"}},\"_embedded\":{\"me\":{\"_links\":{\"presence\":{\"href\":\"" +
                                 kPresencePath + "\"}}}}}";
        });
        https.reply("POST", "/ucwa/oauth/v1/applications/101/me/makeMeAvailable",
                    {200, {}, "{}", "application/json"});
        setPresence("{\"availability\":\"Busy\",\"activity\":\"on-the-phone\"}");
    }

    static MockResponse xml(const std::string& links) {
        return {200,
                {},
                "<AutodiscoverResponse AccessLocation=\"Internal\"><Root>" + links +
                    "</Root></AutodiscoverResponse>",
                "application/xml"};
    }
    void setPresence(std::string body) {
        https.reply("GET", kPresencePath, {200, {}, std::move(body), "application/json"});
    }
    // Event batches answered in order; after the last, the channel answers "applicationnotfound".
    void setEventBatches(std::vector<std::string> batches) {
        auto queue = std::make_shared<std::vector<std::string>>(std::move(batches));
        auto next = std::make_shared<std::size_t>(0);
        auto mutex = std::make_shared<std::mutex>();
        https.on("GET", kEventsPath, [queue, next, mutex](const MockRequest&, MockResponse& out) {
            std::lock_guard lock(*mutex);
            out.contentType = "application/json";
            out.body = *next < queue->size() ? (*queue)[(*next)++]
                                             : "{\"code\":\"NotFound\",\"subcode\":\"ApplicationNotFound\"}";
        });
    }
    std::vector<std::string> connectTo() const {
        auto all = https.connectTo();
        for (auto& entry : plain.connectTo()) all.push_back(entry);
        return all;
    }
    // True when any request to any of the servers carried text.
    bool sawText(const std::string& text) const { return https.sawText(text) || plain.sawText(text); }

    HttpsMockServer https;
    HttpsMockServer plain;
    std::atomic<int> applicationPosts{0};
};

// A batch with one presence event per entry of types, and a next link.
inline std::string presenceBatch(const std::vector<std::string>& types, int next) {
    std::string events;
    for (const auto& type : types) {
        if (!events.empty()) events += ",";
        events += "{\"link\":{\"rel\":\"presence\",\"href\":\"/x\"},\"type\":\"" + type + "\"}";
    }
    return "{\"_links\":{\"next\":{\"href\":\"/ucwa/oauth/v1/applications/101/events?ack=" +
           std::to_string(next) + "\"}},\"sender\":[{\"rel\":\"me\",\"events\":[" + events + "]}]}";
}
