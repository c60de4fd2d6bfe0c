/*
 * Drives KelsaHttp against a mock server with an https and a plain http side, through
 * autodiscovery, authentication information, bearer tokens or web tickets, the UCWA link,
 * application set-up, presence and the event channel. The fixture gives each client the mock's CA
 * and host routing, a listener that records every callback as a short string, and an attempt with
 * a stop token and the sign-in domain corp.test; tests start new attempts to reset trust. Most
 * tests check which hosts may receive the password or a token and when the user is asked. TearDown
 * then scans both logs for the mock's secrets.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <thread>

#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/VirtualClock.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/SfbMockServer.h"
#include "support/Eventually.h"
#include "support/MemoryBoundedChild.h"
#include "support/RecordingSystemLog.h"
#include "support/ScopedProcessWide.h"
#include "support/StreamedBody.h"
#include "support/TempFolder.h"

namespace {
using namespace std::chrono_literals;

// Stands in for the connection that owns the client: each callback is stored as a short string
// such as "user:Busy" or "confirm:host", under a mutex because callbacks may come from a thread
// running the event loop.
class RecordingListener final : public KelsaHttpListener {
public:
    void SetsfbUserStatus(std::optional<std::string> status) override {
        record("user:" + status.value_or("(none)"));
    }
    void SetbSfbStatusBusy(bool busy) override { record(busy ? "busy:1" : "busy:0"); }
    void SetSfbStatus() override { record("map"); }
    void SetsfbFullUserName(std::string name) override { record("name:" + name); }
    // false, the default, means the user connects by hand, which is when a wrong password raises
    // the alert.
    bool bSfbAutomaticConnection() const override { return automatic; }
    void SetbSfbConnectedNow(bool on) override { record(on ? "connected:1" : "connected:0"); }
    void showAlert(std::string_view key) override { record("alert:" + std::string(key)); }
    // Records the host as the client passes it, which the look-alike test shows is its ASCII form,
    // and answers with confirms.
    bool confirmSecretHost(const std::string& host) override {
        record("confirm:" + host);
        return confirms;
    }
    void credentialsRefused(std::string_view) override { record("refused"); }

    // Returns a copy under the lock, so a test can slice it while callbacks may still arrive.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex);
        return calls_;
    }
    bool automatic = false;
    bool confirms = false;

private:
    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex;
    std::vector<std::string> calls_;
};

std::string readFile(const std::filesystem::path& path) {
    // Text mode; an absent file gives an empty string.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KelsaHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unlike the update tests, these fail rather than skip when either side of the mock cannot
        // start.
        ASSERT_TRUE(server.https.started()) << server.https.error();
        ASSERT_TRUE(server.plain.started()) << server.plain.error();
        WebServicesConfig config;
        config.http.caFile = server.https.caFile();
        config.http.connectTo = server.connectTo();
        // A request that ends in its own error must never meet the time-out, which asks again.
        config.eventChannelTimeout = 10 * kPatience;
        // Three unusable event answers in a row end the channel as lost, which the event-channel
        // test relies on.
        config.maxUnusableEventAnswers = 3;
        config.identityHost = SfbMockServer::kIdentityHost;
        http = std::make_unique<KelsaHttp>(config, clock);
        http->setListener(listener);
        // Each attempt starts with a stop token and a sign-in domain; tests call beginAttempt
        // again to start with fresh trust and fresh confirmations.
        http->beginAttempt(stop.get_token(), "corp.test");
    }
    // Nothing the user typed or the server issued as a secret may reach a log.
    void TearDown() override {
        // Both logs are scanned for every secret the mock issued or accepted.
        const std::string log = readFile(sharedDebugLog().logFile());
        for (const std::string& secret : SfbMockServer::secrets()) {
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
            for (const auto& line : systemLog->lines())
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // A server for other names whose token service gives a token for every POST to /token.
    static std::unique_ptr<HttpsMockServer> tokenServiceOn(std::vector<std::string> names) {
        // The POST answer gives a token to any caller, so a non-empty result only shows that the
        // client sent the request.
        auto other = std::make_unique<HttpsMockServer>(std::move(names));
        other->reply("POST", "/token",
                     {200, {}, R"({"token_type":"Bearer","access_token":"t"})", "application/json"});
        return other;
    }
    // A client that reaches other besides the fixture's servers and reports to the listener.
    std::unique_ptr<KelsaHttp> clientAlsoReaching(const HttpsMockServer& other) {
        // Starts from the fixture client's config, so the CA, time-outs and routes match, then
        // adds routes to other's names.
        WebServicesConfig config = http->config();
        for (const auto& entry : other.connectTo()) config.http.connectTo.push_back(entry);
        auto client = std::make_unique<KelsaHttp>(config, clock);
        client->setListener(listener);
        return client;
    }
    std::string signIn() {
        // Authentication information first, then a token from the URL it names, with the mock's
        // password.
        const auto info =
            http->httpGet_GetAuthenticationInformation(SfbMockServer::kUserUrl, SfbMockServer::kOAuthUrl);
        return http->httpPost_GetBearerCwtToken(info.BearerCwtTokenUrl, "ann@corp.test",
                                                SfbMockServer::kPassword);
    }

    // Installed process-wide by the next member for the fixture's lifetime, so the client's
    // system-log lines are recorded here.
    std::shared_ptr<RecordingSystemLog> systemLog = std::make_shared<RecordingSystemLog>();
    ScopedProcessWide<SystemLog> installedLog{systemLog};
    // Its https side answers for the corp.test pool and discovery hosts; its plain side for the
    // external discovery host.
    SfbMockServer server;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::stop_source stop;
    // Declared last, so it is destroyed first, while the server, listener and logs still exist.
    std::unique_ptr<KelsaHttp> http;
};

TEST_F(KelsaHttpTest, SignsInWithThePasswordGrantAndFollowsThePresence) {
    // Arguments 1, 1 ask over https; 0, 0 asks the external host over plain http.
    const auto discovery = http->httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
    EXPECT_TRUE(discovery.bAutodiscoverySuccess);
    EXPECT_FALSE(discovery.bIsAutodiscoveryRedirectUrl);
    EXPECT_EQ(discovery.AutodiscoveryUserUrl, SfbMockServer::kUserUrl);
    EXPECT_EQ(discovery.AutodiscoveryOAuthUserUrl, SfbMockServer::kOAuthUrl);

    const auto info = http->httpGet_GetAuthenticationInformation(discovery.AutodiscoveryUserUrl,
                                                                 discovery.AutodiscoveryOAuthUserUrl);
    EXPECT_EQ(info.GrantType, "password");
    EXPECT_EQ(info.BearerCwtTokenUrl, "https://webpool.corp.test/webticket/oauthtoken");

    // The mock grants the token only when "&=+%<" arrived unchanged in the decoded form.
    const std::string token = http->httpPost_GetBearerCwtToken(
        "https://webpool.corp.test/WebTicket/oauthtoken", "ann@corp.test", SfbMockServer::kPassword);
    // The result is the token type and the access token joined by a space, as the authorization
    // header carries it.
    EXPECT_EQ(token, std::string("Bearer ") + SfbMockServer::kAccessToken);

    const auto link = http->RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(SfbMockServer::kOAuthUrl,
                                                                                  token, "BearerCwt");
    EXPECT_EQ(link.ResultUrlType, "UcwaApplications");
    EXPECT_EQ(link.ResultUrl, "https://webpool.corp.test/ucwa/oauth/v1/applications");

    const auto session =
        http->httpPost_SetupApplicationsAndGetPresenceURL(link.ResultUrl, token, "BearerCwt");
    EXPECT_EQ(session.UcwaPresenceUrl,
              std::string("https://webpool.corp.test") + SfbMockServer::kPresencePath);
    EXPECT_EQ(session.UcwaEventChannelUrl,
              std::string("https://webpool.corp.test") + SfbMockServer::kEventsPath + "?ack=1");
    const auto posts = server.https.requestsTo(SfbMockServer::kApplicationsPath);
    // Two POSTs with identical bodies, each carrying the token in its authorization header.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].body, posts[1].body);
    EXPECT_NE(posts[0].body.find("'endpointId':'"), std::string::npos);
    // 14 is the length of 'endpointId':' so this takes the 36 characters after it; the user agent
    // must embed the same id.
    const auto id = posts[0].body.substr(posts[0].body.find("'endpointId':'") + 14, 36);
    EXPECT_NE(posts[0].body.find("'userAgent':'Orvent-" + id + "'"), std::string::npos);
    for (const auto& post : posts) EXPECT_EQ(post.header("authorization"), token);

    // One presence read gives Busy and tells the listener the name, the status, a second status
    // and then "map", in that order.
    EXPECT_EQ(http->httpGet_MyPresence(session.UcwaPresenceUrl, token, "BearerCwt"), "Busy");
    EXPECT_EQ(listener->calls(),
              (std::vector<std::string>{"name:Ann Example", "user:Busy", "user:OnCall", "map"}));

    // Two presence events of one batch are two reads; then the application is gone.
    server.setPresence("{\"availability\":\"Away\"}");
    server.setEventBatches({presenceBatch({"updated", "added"}, 2)});
    http->httpGet_EventChannels(session.UcwaEventChannelUrl, session.UcwaPresenceUrl, token, "BearerCwt");
    EXPECT_TRUE(http->bEventChannelLoopWasQuit());
    // Each presence event of the batch causes its own read: one earlier read plus two gives three.
    EXPECT_EQ(server.https.requestsTo(SfbMockServer::kPresencePath).size(), 3u);
    const auto events = server.https.requestsTo(SfbMockServer::kEventsPath);
    ASSERT_EQ(events.size(), 2u);
    // The second events request follows the batch's next link, ?ack=2, and its answer ends the
    // loop.
    EXPECT_EQ(events[1].target, std::string(SfbMockServer::kEventsPath) + "?ack=2");
    const auto calls = listener->calls();
    // Calls from index 4 on, past the four of the first read: each event gives its status and a
    // "map".
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
              (std::vector<std::string>{"user:Away", "map", "user:Away", "map"}));
}

TEST_F(KelsaHttpTest, ReadsAutodiscoveryDocuments) {
    const struct {
        std::string body;
        std::string user, oauth, redirect;
        bool success;
    } cases[] = {
        {"<X><root><link token=\"USER\" href=\"u1\"/><link token=\"user\" href=\"u2\"/></root></X>", "u2", "",
         "", true},
        {"<X><ROOT><LINK token=\"Redirect\" href=\"r\"/></ROOT></X>", "", "", "r", true},
        {"<X><Root><Link token=\"OAuth\" href=\"o\"/></Root></X>", "", "o", "", true},
        {"<X><Root><Link token=\"Other\" href=\"x\"/></Root></X>", "", "", "", false},
        {"<X><Other/></X>", "", "", "", false},
        {"plain text, not XML", "", "", "", false},
    };
    // Element names and tokens match in any letter case: ROOT, Root and LINK are read, and of two
    // User links the later one, u2, wins. Only a User, OAuth or Redirect link makes discovery
    // succeed; other tokens, other elements and non-XML fail.
    for (const auto& c : cases) {
        server.https.reply("GET", "/", {200, {}, c.body, "application/xml"});
        const auto result = http->httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
        EXPECT_EQ(result.AutodiscoveryUserUrl, c.user) << c.body;
        EXPECT_EQ(result.AutodiscoveryOAuthUserUrl, c.oauth) << c.body;
        EXPECT_EQ(result.AutodiscoveryRedirectUrl, c.redirect) << c.body;
        // The redirect flag is set exactly when a Redirect link was found.
        EXPECT_EQ(result.bIsAutodiscoveryRedirectUrl, !c.redirect.empty()) << c.body;
        EXPECT_EQ(result.bAutodiscoverySuccess, c.success) << c.body;
    }
    // Scheme 0 and label 0 ask the external host over plain http.
    server.plain.reply("GET", "/", SfbMockServer::xml("<Link token=\"User\" href=\"u\"/>"));
    EXPECT_EQ(http->httpGet_StartAutomaticDiscovery("corp.test", 0, 0).AutodiscoveryUserUrl, "u");
    // The Host header shows the external discovery name built from the domain.
    EXPECT_EQ(server.plain.requests().back().header("host"), "lyncdiscover.corp.test");
}

TEST_F(KelsaHttpTest, NeverSendsTheSecretsWhereTheyMustNotGo) {
    // A token request to /moved is redirected to another host, which would answer with a token.
    server.https.reply("POST", "/moved", {307, {{"Location", "https://evil.test/steal"}}, ""});
    server.https.reply("POST", "/steal", {200, {}, "{\"token_type\":\"Bearer\",\"access_token\":\"x\"}"});
    auto otherCa = std::make_shared<TestCertificateAuthority>("Another CA");
    // Serves webpool.corp.test under a CA the client does not trust.
    HttpsMockServer impostor({"webpool.corp.test"}, HttpsMockServer::Scheme::Https, otherCa);
    ASSERT_TRUE(impostor.started());
    impostor.reply("POST", "/WebTicket/oauthtoken", {200, {}, "{}"});
    WebServicesConfig config;
    config.http.caFile = server.https.caFile();
    // The impostor client has the fixture's CA but routes the pool host to the impostor.
    config.http.connectTo = impostor.connectTo();
    KelsaHttp impostorClient(config, clock);
    impostorClient.beginAttempt(stop.get_token(), "corp.test");

    const struct {
        const char* what;
        KelsaHttp* client;
        const char* tokenUrl;
    } cases[] = {
        {"plain http token URL", http.get(), "http://lyncdiscover.corp.test/WebTicket/oauthtoken"},
        {"token URL outside the sign-in domains", http.get(), "https://evil.test/WebTicket/oauthtoken"},
        {"redirect of the token request to another host", http.get(), "https://webpool.corp.test/moved"},
        {"certificate of another authority", &impostorClient,
         "https://webpool.corp.test/WebTicket/oauthtoken"},
    };
    // Each case must end with an empty token: plain http, a host outside corp.test, a redirect
    // away, a certificate from another CA.
    for (const auto& c : cases)
        EXPECT_EQ(c.client->httpPost_GetBearerCwtToken(c.tokenUrl, "ann@corp.test", SfbMockServer::kPassword),
                  "")
            << c.what;
    // Only the sign-in domain's own https URL (the one that redirected) saw the password.
    for (const auto& request : server.https.requests())
        if (request.body.find("p%26%3D%2B%25w") != std::string::npos) {
            // The escaped password appears only in the request to /moved, the one sign-in-domain
            // https URL; the redirect that followed was not taken.
            EXPECT_EQ(request.path, "/moved");
        }
    // The plain side never saw it, the impostor got no request at all, and /steal was never asked.
    EXPECT_FALSE(server.plain.sawText("p%26%3D%2B%25w"));
    EXPECT_TRUE(impostor.requests().empty());
    EXPECT_TRUE(server.https.requestsTo("/steal").empty());

    // A wrong password: the alert only when the user connects by hand; the refusal either way.
    EXPECT_EQ(http->httpPost_GetBearerCwtToken("https://webpool.corp.test/WebTicket/oauthtoken",
                                               "ann@corp.test", "wrong"),
              "");
    // From here the connection counts as automatic.
    listener->automatic = true;
    EXPECT_EQ(http->httpPost_GetBearerCwtToken("https://webpool.corp.test/WebTicket/oauthtoken",
                                               "ann@corp.test", "wrong"),
              "");
    // The alert comes only for the sign-in by hand, while the listener hears of the refusal both
    // times.
    EXPECT_EQ(listener->calls(), (std::vector<std::string>{"alert:sfb-invalid-login", "refused", "refused"}));
}

// Where an autodiscovery answer may lead the password: hosts of the sign-in address's registrable
// domain, servers named by an answer over verified https from a trusted host, and nothing else
// without the user's word. A public suffix such as co.uk is never a domain of its own.
TEST_F(KelsaHttpTest, OnlyTheSignInDomainAndServersNamedOverHttpsGetThePassword) {
    // One server for hosts outside corp.test, including names under the public suffix co.uk; it
    // answers every token request and every discovery.
    HttpsMockServer other({"webpool.pool.test", "lyncdiscover.evil.test", "webpool.evil.test",
                           "lyncweb.co.uk", "evil.co.uk", "webpool.example.co.uk"});
    ASSERT_TRUE(other.started()) << other.error();
    other.reply("POST", "/token",
                {200, {}, R"({"token_type":"Bearer","access_token":"t"})", "application/json"});
    other.reply("GET", "/",
                SfbMockServer::xml("<Link token=\"User\" href=\"https://webpool.evil.test/u\"/>"));
    WebServicesConfig config = http->config();
    // Each host also by its name with the root's trailing dot ("evil.co.uk."), as DNS would.
    for (const auto& entry : other.connectTo()) {
        config.http.connectTo.push_back(entry);
        // Inserting a dot before the first ':' turns the host part, for example evil.co.uk, into
        // evil.co.uk. with the rest of the entry unchanged, so the trailing-dot spelling reaches
        // the same server.
        config.http.connectTo.push_back(std::string(entry).insert(entry.find(':'), "."));
    }
    KelsaHttp client(config, clock);
    client.setListener(listener);

    // Answers of the sign-in domain's discovery hosts, over https (internal) and plain http.
    auto httpsNames = [&](const std::string& userUrl) {
        server.https.reply("GET", "/", SfbMockServer::xml("<Link token=\"User\" href=\"" + userUrl + "\"/>"));
        EXPECT_TRUE(client.httpGet_StartAutomaticDiscovery("corp.test", 1, 1).bAutodiscoverySuccess);
    };
    // The same over plain http (scheme 0, label 1); a Redirect answer is followed by a second
    // discovery request.
    auto plainNames = [&](const std::string& token, const std::string& url) {
        server.plain.reply("GET", "/",
                           SfbMockServer::xml("<Link token=\"" + token + "\" href=\"" + url + "\"/>"));
        const auto result = client.httpGet_StartAutomaticDiscovery("corp.test", 0, 1);
        if (result.bIsAutodiscoveryRedirectUrl) {
            EXPECT_TRUE(client.httpGet_PerformAutodiscoveryWithRedirectUrl(result.AutodiscoveryRedirectUrl)
                            .bAutodiscoverySuccess);
        }
    };
    // Worked from the rows: a pool named over https for corp.test gets the password, one named
    // over plain http does not; lyncweb.co.uk named over https gets it but evil.co.uk, another
    // host under co.uk, does not, since co.uk is no registrable domain; co.uk as sign-in domain
    // trusts nothing, example.co.uk trusts its own hosts only; a trailing dot changes none of
    // this.
    const struct {
        const char* what;
        const char* signInDomain;
        std::function<void()> discover;
        const char* tokenUrl;
        bool sent;
    } cases[] = {
        {"an https answer's pool", "corp.test", [&] { httpsNames("https://webpool.pool.test/u"); },
         "https://webpool.pool.test/token", true},
        {"a plain-http answer's server outside the domain", "corp.test",
         [&] { plainNames("User", "https://webpool.evil.test/u"); }, "https://webpool.evil.test/token",
         false},
        {"an https answer reached through a plain-http redirect", "corp.test",
         [&] { plainNames("Redirect", "https://lyncdiscover.evil.test/"); },
         "https://webpool.evil.test/token", false},
        {"another host of a public suffix an https answer named", "corp.test",
         [&] { httpsNames("https://lyncweb.co.uk/u"); }, "https://evil.co.uk/token", false},
        {"the host under a public suffix that an https answer named", "corp.test",
         [&] { httpsNames("https://lyncweb.co.uk/u"); }, "https://lyncweb.co.uk/token", true},
        {"a sign-in address at a public suffix", "co.uk", [] {}, "https://evil.co.uk/token", false},
        {"a host of the sign-in domain under co.uk", "example.co.uk", [] {},
         "https://webpool.example.co.uk/token", true},
        {"another domain under co.uk", "example.co.uk", [] {}, "https://evil.co.uk/token", false},
        // A trailing dot names the same host; it must not make the suffix look like a domain.
        {"a sign-in address at a public suffix, with trailing dots", "co.uk.", [] {},
         "https://evil.co.uk./token", false},
        {"another host of a public suffix an https answer named with a trailing dot", "corp.test",
         [&] { httpsNames("https://lyncweb.co.uk./u"); }, "https://evil.co.uk./token", false},
        {"a host of the sign-in domain with a trailing dot", "example.co.uk", [] {},
         "https://webpool.example.co.uk./token", true},
        {"a host with a trailing dot of the domain an https answer named", "corp.test",
         [&] { httpsNames("https://webpool.pool.test./u"); }, "https://webpool.pool.test/token", true},
    };
    // listener->confirms stays false throughout, so a host that needs the user's word gets
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new attempt per case with that case's sign-in domain, so trust gained in an earlier
        // case does not carry over.
        client.beginAttempt(stop.get_token(), c.signInDomain);
        c.discover();
        // Counted before and after, so only what this case sent is compared.
        const std::size_t before = other.requestsTo("/token").size();
        const std::string token = client.httpPost_GetBearerCwtToken(c.tokenUrl, "ann@corp.test", "pw");
        EXPECT_EQ(!token.empty(), c.sent);
        EXPECT_EQ(other.requestsTo("/token").size() - before, c.sent ? 1u : 0u);
    }
}

// A server that a plain-http answer named outside the sign-in domain gets the password only when
// the connection confirms it, asked once per attempt; a refusal names the host and why.
TEST_F(KelsaHttpTest, APlainHttpAnswersServerNeedsConfirmation) {
    // The plain discovery side names evil.test, a host outside the sign-in domain.
    server.plain.reply("GET", "/", SfbMockServer::xml("<Link token=\"User\" href=\"https://evil.test/u\"/>"));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "confirmed" : "not confirmed");
        http->beginAttempt(stop.get_token(), "corp.test");
        listener->confirms = yes;
        // Scheme 0, label 1: discovery over plain http, so the named host needs the user's word.
        ASSERT_TRUE(http->httpGet_StartAutomaticDiscovery("corp.test", 0, 1).bAutodiscoverySuccess);
        const std::size_t before = server.https.requestsTo("/WebTicket/oauthtoken").size();
        // Two token requests per attempt: the first asks the listener, the second reuses that
        // answer.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(http->httpPost_GetBearerCwtToken("https://evil.test/WebTicket/oauthtoken",
                                                       "ann@corp.test", SfbMockServer::kPassword)
                          .empty(),
                      !yes);
        // Both requests reach the server after a yes, neither after a no.
        EXPECT_EQ(server.https.requestsTo("/WebTicket/oauthtoken").size() - before, yes ? 2u : 0u);
    }
    EXPECT_EQ(listener->calls(), (std::vector<std::string>{"confirm:evil.test", "confirm:evil.test"}))
        << "asked once per attempt";
    const auto lines = systemLog->lines();
    // The refusal is logged once, in the declined attempt, though two requests were refused there.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) {
                          return line.find("refused: evil.test was named by an answer over plain http") !=
                                 std::string::npos;
                      }),
        1);
}

// Every hop of an answer counts, not only the URL that was asked: an https redirect to another
// registrable domain vouches only when that domain is trusted already, and one to plain http never.
// The servers an answer behind any other hop names need the user's word like those of a
// plain-http answer.
TEST_F(KelsaHttpTest, AnAnswerBehindARedirectVouchesOnlyWhenEveryHopIsTrusted) {
    const auto other = tokenServiceOn({"lyncdiscover.evil.test", "webpool.evil.test", "lyncweb.corp.test",
                                       "lyncweb.pool.test", "webpool.pool.test", "webpool.fabrikam.test"});
    ASSERT_TRUE(other->started()) << other->error();
    const auto client = clientAlsoReaching(*other);
    // The https discovery host of the sign-in domain answers with a redirect to `target`, whose
    // answer names `pool` as the user's server.
    auto redirectedDiscovery = [&](const std::string& target, const std::string& pool) {
        server.https.reply("GET", "/", {302, {{"Location", target}}, "moved"});
        const MockResponse named = SfbMockServer::xml("<Link token=\"User\" href=\"" + pool + "/u\"/>");
        other->reply("GET", "/found", named);
        server.plain.reply("GET", "/found", named);
        EXPECT_TRUE(client->httpGet_StartAutomaticDiscovery("corp.test", 1, 1).bAutodiscoverySuccess);
    };
    const struct {
        const char* what;
        std::function<void()> trustFirst;
        const char* target;
        const char* pool;
        bool confirms;
        bool asked, sent;
    } cases[] = {
        {"to another domain, not confirmed", [] {}, "https://lyncdiscover.evil.test/found",
         "https://webpool.evil.test", false, true, false},
        {"to another domain, confirmed", [] {}, "https://lyncdiscover.evil.test/found",
         "https://webpool.evil.test", true, true, true},
        {"to plain http within the sign-in domain", [] {}, "http://lyncdiscover.corp.test/found",
         "https://webpool.pool.test", false, true, false},
        {"within the sign-in domain", [] {}, "https://lyncweb.corp.test/found", "https://webpool.pool.test",
         false, false, true},
        {"to a domain an earlier https answer named",
         [&] {
             server.https.reply(
                 "GET", "/",
                 SfbMockServer::xml("<Link token=\"User\" href=\"https://lyncweb.pool.test/u\"/>"));
             client->httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
         },
         "https://lyncweb.pool.test/found", "https://webpool.fabrikam.test", false, false, true},
    };
    // Rows: a redirect to evil.test makes its answer's pool need a yes; a redirect within
    // corp.test to plain http needs one too; an https redirect within corp.test vouches; an https
    // redirect to pool.test vouches only after an earlier https answer in the same attempt named a
    // pool.test host, so fabrikam.test is sent the password without asking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client->beginAttempt(stop.get_token(), "corp.test");
        c.trustFirst();
        redirectedDiscovery(c.target, c.pool);
        listener->confirms = c.confirms;
        // Listener calls before the token request; the difference tells whether the user was
        // asked.
        const auto asked = listener->calls().size();
        const std::size_t before = other->requestsTo("/token").size();
        const std::string token =
            client->httpPost_GetBearerCwtToken(std::string(c.pool) + "/token", "ann@corp.test", "pw");
        EXPECT_EQ(!token.empty(), c.sent);
        EXPECT_EQ(other->requestsTo("/token").size() - before, c.sent ? 1u : 0u);
        EXPECT_EQ(listener->calls().size() - asked, c.asked ? 1u : 0u);
    }
    const auto lines = systemLog->lines();
    // The refusal names the pool and the hop it came through.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(
                   "refused: webpool.evil.test was named by an answer through lyncdiscover.evil.test") !=
               std::string::npos;
    }));
}

// A yes trusts the one server it names. What that server names, with a token or without, is
// judged as if an answer that does not vouch had named it: the user is asked, and without a yes of
// its own it gets nothing. Only hosts trusted without the user's word vouch.
TEST_F(KelsaHttpTest, AConfirmedServerDoesNotVouchForTheServersItNames) {
    const auto other = tokenServiceOn({"lync.evil.test", "other.evil.test", "lync.third.test"});
    ASSERT_TRUE(other->started()) << other->error();
    const auto client = clientAlsoReaching(*other);
    server.plain.reply("GET", "/",
                       SfbMockServer::xml("<Link token=\"User\" href=\"https://lync.evil.test/user\"/>"));
    // Makes the confirmed server name target twice over: its /user answer redirects there, and its
    // /root discovery answer names target's /user as the user link.
    auto names = [&](const std::string& target) {
        other->reply("GET", "/user",
                     {200,
                      {},
                      "<AutodiscoverResponse><User><Link token=\"Redirect\" href=\"https://" + target +
                          "/\"/></User></AutodiscoverResponse>",
                      "application/xml"});
        other->reply("GET", "/root",
                     SfbMockServer::xml("<Link token=\"User\" href=\"https://" + target + "/user\"/>"));
    };
    const struct {
        const char* what;
        std::function<void(const std::string& token)> ask;
    } answers[] = {
        {"the redirect of its answer to a token",
         [&](const std::string& token) {
             EXPECT_EQ(client
                           ->RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(
                               "https://lync.evil.test/user", token, "BearerCwt")
                           .ResultUrlType,
                       "AutodiscoveryRedirect");
         }},
        {"its discovery answer",
         [&](const std::string&) {
             EXPECT_TRUE(client->httpGet_PerformAutodiscoveryWithRedirectUrl("https://lync.evil.test/root")
                             .bAutodiscoverySuccess);
         }},
    };
    for (const auto& answer : answers) {
        for (const std::string target : {"other.evil.test", "lync.third.test"}) {
            for (const bool yes : {false, true}) {
                SCOPED_TRACE(std::string(answer.what) + " names " + target + (yes ? ", confirmed" : ""));
                client->beginAttempt(stop.get_token(), "corp.test");
                // Plain-http discovery names lync.evil.test, which gets the password only after a
                // yes.
                ASSERT_TRUE(client->httpGet_StartAutomaticDiscovery("corp.test", 0, 1).bAutodiscoverySuccess);
                listener->confirms = true;
                const std::string token =
                    client->httpPost_GetBearerCwtToken("https://lync.evil.test/token", "ann@corp.test", "pw");
                ASSERT_FALSE(token.empty()) << "the confirmed server gets the password";
                // Set after the token, so the answers naming target are the ones asked for next.
                names(target);
                answer.ask(token);

                listener->confirms = yes;
                // Baselines taken after the first confirmation, so exactly one new question, for
                // target, is expected.
                const auto asked = listener->calls().size();
                const auto sent = other->requestsTo("/token").size();
                // With a yes target gets the password; with a no it gets nothing, whatever the
                // confirmed server said.
                EXPECT_EQ(
                    client->httpPost_GetBearerCwtToken("https://" + target + "/token", "ann@corp.test", "pw")
                        .empty(),
                    !yes);
                EXPECT_EQ(other->requestsTo("/token").size() - sent, yes ? 1u : 0u);
                const auto calls = listener->calls();
                EXPECT_EQ(
                    std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(asked), calls.end()),
                    std::vector<std::string>{"confirm:" + target});
            }
        }
    }
}

// A UCWA server that the answer to a token names in another domain is allowed when that answer
// vouches for it, as a redirect link would be; named by a server only the user confirmed, it needs
// a yes of its own.
TEST_F(KelsaHttpTest, AUcwaServerNamedByAnAnswerThatVouchesIsAllowed) {
    const auto other = tokenServiceOn({"lync.evil.test"});
    ASSERT_TRUE(other->started()) << other->error();
    const auto client = clientAlsoReaching(*other);
    const std::string fabrikamUcwa =
        std::string("https://ucwa.fabrikam.test") + SfbMockServer::kApplicationsPath;
    // An answer whose Ucwa link points to ucwa.fabrikam.test, outside corp.test.
    const MockResponse ucwaLink{200,
                                {},
                                "<AutodiscoverResponse><User><Link token=\"Ucwa\" href=\"" + fabrikamUcwa +
                                    "\"/></User></AutodiscoverResponse>",
                                "application/xml"};
    // Served both by the pool and by lync.evil.test, so the same link arrives from a trusted
    // answer and from one only the user confirmed.
    server.https.reply("GET", "/ucwa-link", ucwaLink);
    other->reply("GET", "/ucwa-link", ucwaLink);
    server.plain.reply("GET", "/",
                       SfbMockServer::xml("<Link token=\"User\" href=\"https://lync.evil.test/user\"/>"));
    auto questions = [&] {
        const auto calls = listener->calls();
        return std::count(calls.begin(), calls.end(), "confirm:ucwa.fabrikam.test");
    };
    // Applications POSTs that arrived at the fixture's https side under the fabrikam name.
    auto fabrikamPosts = [&] {
        const auto posts = server.https.requestsTo(SfbMockServer::kApplicationsPath);
        return std::count_if(posts.begin(), posts.end(), [](const MockRequest& request) {
            return request.header("host") == std::optional<std::string>("ucwa.fabrikam.test");
        });
    };
    const struct {
        const char* what;
        const char* answering;
        bool confirmedFirst, yes;
        bool asked, sent;
    } cases[] = {
        {"the pool's answer", "https://webpool.corp.test", false, false, false, true},
        {"a confirmed server's answer, declined", "https://lync.evil.test", true, false, true, false},
        {"a confirmed server's answer, confirmed", "https://lync.evil.test", true, true, true, true},
    };
    // Rows: the pool's answer vouches, so there is no question and the set-up proceeds; behind a
    // server only the user confirmed, the link needs a yes of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client->beginAttempt(stop.get_token(), "corp.test");
        if (c.confirmedFirst) {
            ASSERT_TRUE(client->httpGet_StartAutomaticDiscovery("corp.test", 0, 1).bAutodiscoverySuccess);
            listener->confirms = true;
            ASSERT_FALSE(
                client->httpPost_GetBearerCwtToken("https://lync.evil.test/token", "ann@corp.test", "pw")
                    .empty());
        }
        const auto link = client->RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(
            std::string(c.answering) + "/ucwa-link", "Bearer t", "BearerCwt");
        // The link is returned either way; the trust decision comes with the set-up request.
        ASSERT_EQ(link.ResultUrl, fabrikamUcwa);

        listener->confirms = c.yes;
        const auto asked = questions();
        const auto posts = fabrikamPosts();
        const auto session =
            client->httpPost_SetupApplicationsAndGetPresenceURL(link.ResultUrl, "Bearer t", "BearerCwt");
        EXPECT_EQ(!session.UcwaPresenceUrl.empty(), c.sent);
        // Two POSTs when sent, as the set-up made in the first test.
        EXPECT_EQ(fabrikamPosts() - posts, c.sent ? 2 : 0);
        EXPECT_EQ(questions() - asked, c.asked ? 1 : 0);
    }
}

// A request that carries a token or ticket is never redirected to another host, so no UCWA or
// web-ticket answer can come from a host other than the one it was sent to.
TEST_F(KelsaHttpTest, ATokenFollowsNoRedirectToAnotherHost) {
    const std::string token = signIn();
    ASSERT_FALSE(token.empty());
    // Another host and a sibling within corp.test are both refused: a request carrying the token
    // follows no redirect to any other host.
    for (const char* target : {"https://evil.test/landing", "https://ucwa.corp.test/landing"}) {
        SCOPED_TRACE(target);
        server.https.reply("GET", "/moved", {307, {{"Location", target}}, "moved"});
        server.https.reply("GET", "/landing", {200, {}, "{\"availability\":\"Online\"}", "application/json"});
        // No UCWA link results from the redirected answer.
        EXPECT_EQ(http->RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(
                          "https://webpool.corp.test/moved", token, "BearerCwt")
                      .ResultUrl,
                  "");
        EXPECT_EQ(http->httpGet_MyPresence("https://webpool.corp.test/moved", token, "BearerCwt"),
                  std::nullopt);
        // The landing page was never requested under either name.
        EXPECT_TRUE(server.https.requestsTo("/landing").empty());
    }
}

// A UCWA link is a path on the applications server. A link that could lead anywhere else (user
// information, another host, a scheme) is unusable and ends its step as a missing link does, so
// the token never reaches evil.test; a plain path still signs in.
TEST_F(KelsaHttpTest, UcwaLinksStayOnTheApplicationsServer) {
    const std::string token = signIn();
    ASSERT_FALSE(token.empty());
    // Where ".evil.test/x" would lead when appended to the host.
    const auto appended = tokenServiceOn({"webpool.corp.test.evil.test"});
    ASSERT_TRUE(appended->started()) << appended->error();
    const auto client = clientAlsoReaching(*appended);
    const std::string ok = "/ucwa/ok";
    const std::string events = std::string(SfbMockServer::kEventsPath) + "?ack=1";
    enum class Link { Availability, Presence, Events, Next };
    const struct {
        const char* what;
        Link link;
    } places[] = {{"availability", Link::Availability},
                  {"presence", Link::Presence},
                  {"events", Link::Events},
                  {"next events", Link::Next}};
    for (const auto& place : places) {
        // Besides the good path, each link tries to lead elsewhere: user information, a host
        // suffix, a port with user information, a scheme-relative URL, a backslash after the
        // slash, an absolute URL.
        for (const std::string& link : {ok, std::string("@evil.test/x"), std::string(".evil.test/x"),
                                        std::string(":1@evil.test/x"), std::string("//evil.test/x"),
                                        std::string("/\\evil.test/x"), std::string("https://evil.test/x")}) {
            SCOPED_TRACE(std::string(place.what) + " link " + link);
            const bool usable = link == ok;
            // Only the link of the place under test is replaced; the others keep their working
            // values.
            server.setUcwaLinks(place.link == Link::Availability ? link : SfbMockServer::kAvailabilityPath,
                                place.link == Link::Presence ? link : SfbMockServer::kPresencePath,
                                place.link == Link::Events ? link : events);
            server.https.reply("POST", ok, {200, {}, "{}", "application/json"});
            // For the presence place the GET answer is a presence; elsewhere it is
            // ApplicationNotFound, which ends the event channel.
            server.https.reply("GET", ok,
                               {200,
                                {},
                                place.link == Link::Presence ? R"({"availability":"Busy"})"
                                                             : R"({"subcode":"ApplicationNotFound"})",
                                "application/json"});
            // json::dump escapes the link, so the next href holds it exactly.
            const std::string nextBatch = R"({"_links":{"next":{"href":)" + nlohmann::json(link).dump() +
                                          R"(}},"sender":[{"events":[]}]})";
            server.setEventBatches(place.link == Link::Next ? std::vector<std::string>{nextBatch}
                                                            : std::vector<std::string>{});
            const auto before = server.https.requests().size();
            const auto eventsBefore = server.https.requestsTo(SfbMockServer::kEventsPath).size();
            const auto okBefore = server.https.requestsTo(ok).size();
            const auto appendedBefore = appended->requests().size();
            // A new attempt per link, so no earlier trust applies.
            client->beginAttempt(stop.get_token(), "corp.test");

            const auto session = client->httpPost_SetupApplicationsAndGetPresenceURL(
                std::string("https://webpool.corp.test") + SfbMockServer::kApplicationsPath, token,
                "BearerCwt");
            const auto presence = client->httpGet_MyPresence(session.UcwaPresenceUrl, token, "BearerCwt");
            client->httpGet_EventChannels(session.UcwaEventChannelUrl, session.UcwaPresenceUrl, token,
                                          "BearerCwt");

            const auto requests = server.https.requests();
            for (auto request = requests.begin() + static_cast<std::ptrdiff_t>(before);
                 request != requests.end(); ++request) {
                // Every new request went to webpool.corp.test and none has evil.test in its
                // target.
                EXPECT_EQ(request->header("host"), "webpool.corp.test") << request->target;
                EXPECT_EQ(request->target.find("evil.test"), std::string::npos) << request->target;
            }
            // The appended-host server saw nothing.
            EXPECT_EQ(appended->requests().size(), appendedBefore);
            // An unusable link ends its step as a missing one: the set-up without an availability
            // or presence link fails, and without an event link it keeps the presence link. A next
            // link that cannot be followed ends the event channel.
            const bool setUp = usable || place.link == Link::Next;
            // For example, an unusable events link: the set-up keeps the presence URL but no event
            // URL, and the presence read still works; an unusable availability link leaves both
            // URLs empty.
            EXPECT_EQ(!session.UcwaPresenceUrl.empty(), setUp || place.link == Link::Events);
            EXPECT_EQ(!session.UcwaEventChannelUrl.empty(), setUp);
            EXPECT_EQ(presence.has_value(), setUp || place.link == Link::Events);
            if (place.link == Link::Next) {
                const auto asked = server.https.requestsTo(SfbMockServer::kEventsPath);
                // With an unusable next link there is exactly one events request, with the
                // original ?ack=1 target.
                EXPECT_EQ(asked.size() - eventsBefore, 1u);
                for (auto request = asked.begin() + static_cast<std::ptrdiff_t>(eventsBefore);
                     request != asked.end(); ++request)
                    EXPECT_EQ(request->target, events);
            }
            // The good path was requested once, and only when it was the link under test.
            EXPECT_EQ(server.https.requestsTo(ok).size() - okBefore, usable ? 1u : 0u);
        }
    }
}

// A look-alike host ("webpool.corp.test" with a Cyrillic o) is asked about and logged in its ASCII
// form, and a yes trusts that host alone, not the rest of its domain. A sign-in domain written
// with letters of another script is the same domain as its ASCII form.
TEST_F(KelsaHttpTest, HostsAreAskedAboutAndTrustedInTheirAsciiForm) {
    // The look-alike names in ASCII form, plus the pool of an internationalised sign-in domain.
    const auto other =
        tokenServiceOn({"webpool.xn--crp-sed.test", "xn--crp-sed.test", "webpool.xn--bcher-kva.test"});
    ASSERT_TRUE(other->started()) << other->error();
    const auto client = clientAlsoReaching(*other);
    client->beginAttempt(stop.get_token(), "corp.test");
    server.plain.reply(
        "GET", "/", SfbMockServer::xml("<Link token=\"User\" href=\"https://webpool.c\u043erp.test/u\"/>"));
    ASSERT_TRUE(client->httpGet_StartAutomaticDiscovery("corp.test", 0, 1).bAutodiscoverySuccess);

    listener->confirms = true;
    // With a yes the look-alike pool gets the password.
    EXPECT_NE(
        client->httpPost_GetBearerCwtToken("https://webpool.c\u043erp.test/token", "ann@corp.test", "pw"),
        "");
    listener->confirms = false;
    // Its parent domain is asked about again and refused: the yes covered one host.
    EXPECT_EQ(client->httpPost_GetBearerCwtToken("https://c\u043erp.test/token", "ann@corp.test", "pw"), "")
        << "the yes was for webpool.xn--crp-sed.test only";
    // Both questions use the ASCII form, xn--crp-sed.
    EXPECT_EQ(listener->calls(),
              (std::vector<std::string>{"confirm:webpool.xn--crp-sed.test", "confirm:xn--crp-sed.test"}));
    const auto sent = other->requestsTo("/token");
    ASSERT_EQ(sent.size(), 1u);
    // Sent under its ASCII name.
    EXPECT_EQ(sent[0].header("host"), "webpool.xn--crp-sed.test");
    const auto lines = systemLog->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("refused: xn--crp-sed.test was named") != std::string::npos;
    }));

    // Sign-in domain in Unicode; both its ASCII and its Unicode spelling count as its own hosts.
    client->beginAttempt(stop.get_token(), "b\u00fccher.test");
    for (const char* url :
         {"https://webpool.xn--bcher-kva.test/token", "https://webpool.b\u00fccher.test/token"})
        EXPECT_NE(client->httpPost_GetBearerCwtToken(url, "ann@b\u00fccher.test", "pw"), "") << url;
    // Still only the two earlier questions.
    EXPECT_EQ(listener->calls().size(), 2u) << "the sign-in domain needs no question";
}

TEST_F(KelsaHttpTest, AnAnswerWithoutAChallengeGivesEmptyFieldsAndNoFurtherRequest) {
    const struct {
        std::string what;
        std::vector<std::pair<std::string, std::string>> headers;
    } cases[] = {{"no challenge header", {}}, {"an empty challenge header", {{"WWW-Authenticate", ""}}}};
    for (const auto& c : cases) {
        // A 401 with no challenge, or with an empty one.
        server.https.reply("GET", SfbMockServer::kOAuthPath, {401, c.headers, "no challenge"});
        const auto userAsked = server.https.requestsTo(SfbMockServer::kUserPath).size();
        const auto logged = systemLog->lines().size();
        const auto info =
            http->httpGet_GetAuthenticationInformation(SfbMockServer::kUserUrl, SfbMockServer::kOAuthUrl);
        EXPECT_EQ(info.GrantType, "") << c.what;
        EXPECT_EQ(info.BearerCwtTokenUrl, "") << c.what;
        EXPECT_EQ(info.WebTicketTokenUrl, "") << c.what;
        // The user URL was not asked after the failed challenge.
        EXPECT_EQ(server.https.requestsTo(SfbMockServer::kUserPath).size(), userAsked) << c.what;
        const auto lines = systemLog->lines();
        // No line of this attempt printed a grant type.
        for (auto line = lines.begin() + static_cast<std::ptrdiff_t>(logged); line != lines.end(); ++line)
            EXPECT_EQ(line->find("grantType:"), std::string::npos) << c.what << ": " << *line;
    }
}

TEST_F(KelsaHttpTest, EventChannelEndsOnlyWhenTheChannelIsGone) {
    const std::string token = signIn();
    ASSERT_FALSE(token.empty());
    const std::string eventsUrl = std::string("https://webpool.corp.test") + SfbMockServer::kEventsPath;
    const std::string presenceUrl = std::string("https://webpool.corp.test") + SfbMockServer::kPresencePath;
    // What a lost channel reports: not busy, offline, the map call, then disconnected.
    const std::vector<std::string> lost{"busy:0", "user:Offline", "map", "connected:0"};
    const struct {
        std::string what;
        MockResponse answer;
        std::vector<std::string> calls;
    } cases[] = {
        {"401", {401, {}, "{\"code\":\"Unauthorized\"}"}, lost},
        {"403", {403, {}, "{}"}, lost},
        {"404", {404, {}, "{\"code\":\"NotFound\"}"}, lost},
        {"410", {410, {}, "{}"}, lost},
        {"ApplicationNotFound keeps the status", {200, {}, "{\"subcode\":\"ApplicationNotFound\"}"}, {}},
        {"404 with ApplicationNotFound keeps the status",
         {404, {}, "{\"code\":\"NotFound\",\"subcode\":\"ApplicationNotFound\"}"},
         {}},
        {"410 with applicationnotfound keeps the status",
         {410, {}, "{\"subcode\":\"applicationnotfound\"}"},
         {}},
        {"unusable answers in a row", {200, {}, "not json"}, lost},
        {"batches without senders", {200, {}, "{\"_links\":{\"next\":{\"href\":\"/n\"}}}"}, lost},
    };
    // 401, 403, 404 and 410 lose the channel; an ApplicationNotFound subcode, with status 200, 404
    // or 410 and in either letter case, ends the loop without telling the listener anything; three
    // unusable answers in a row, the fixture's limit, lose the channel, and so do batches without
    // senders.
    for (const auto& c : cases) {
        auto before = listener->calls().size();
        server.https.reply("GET", SfbMockServer::kEventsPath, c.answer);
        // Each call returns only when its loop has ended.
        http->httpGet_EventChannels(eventsUrl, presenceUrl, token, "BearerCwt");
        const auto calls = listener->calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()), c.calls) << c.what;
        EXPECT_TRUE(http->bEventChannelLoopWasQuit()) << c.what;
    }

    // A server that has gone away is a lost channel too.
    {
        WebServicesConfig config = http->config();
        // A route to loopback port 1, where the test expects no server.
        config.http.connectTo = {"webpool.corp.test:443:127.0.0.1:1"};
        KelsaHttp gone(config, clock);
        gone.setListener(listener);
        gone.beginAttempt(stop.get_token(), "corp.test");
        const auto before = listener->calls().size();
        gone.httpGet_EventChannels(eventsUrl, presenceUrl, token, "BearerCwt");
        const auto calls = listener->calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()), lost);
    }

    // A batch without a next link, or with an empty one, reads no presence and asks the same URL
    // again; a time-out too.
    const std::string presenceEvent =
        R"("sender":[{"events":[{"link":{"rel":"presence"},"type":"updated"}]}])";
    // One batch without a next link and one with an empty href; both carry a presence event.
    for (const std::string& batch :
         {"{" + presenceEvent + "}", R"({"_links":{"next":{"href":""}},)" + presenceEvent + "}"}) {
        server.setEventBatches({batch});
        const auto presenceReads = server.https.requestsTo(SfbMockServer::kPresencePath).size();
        const auto eventsAsked = server.https.requestsTo(SfbMockServer::kEventsPath).size();
        http->httpGet_EventChannels(eventsUrl + "?ack=7", presenceUrl, token, "BearerCwt");
        // The presence event was not read.
        EXPECT_EQ(server.https.requestsTo(SfbMockServer::kPresencePath).size(), presenceReads) << batch;
        const auto events = server.https.requestsTo(SfbMockServer::kEventsPath);
        // Two requests: the one that got the batch, then the same ?ack=7 URL again.
        ASSERT_EQ(events.size(), eventsAsked + 2) << batch;
        EXPECT_EQ(events[eventsAsked + 1].target, std::string(SfbMockServer::kEventsPath) + "?ack=7")
            << batch;
    }

    WebServicesConfig config = http->config();
    // A short time-out so the held request times out quickly.
    config.eventChannelTimeout = 300ms;
    KelsaHttp impatient(config, clock);
    impatient.setListener(listener);
    impatient.beginAttempt(stop.get_token(), "corp.test");
    // Events requests are held unanswered, so each ends by the client's time-out.
    server.https.hold(SfbMockServer::kEventsPath);
    const auto asked = server.https.requestsTo(SfbMockServer::kEventsPath).size();
    std::thread loop(
        [&] { impatient.httpGet_EventChannels(eventsUrl + "?ack=9", presenceUrl, token, "BearerCwt"); });
    // Waits until the loop has asked at least twice: once held, and once more after the time-out.
    const bool askedAgain =
        Eventually([&] { return server.https.requestsTo(SfbMockServer::kEventsPath).size() >= asked + 2; });
    // Ends the loop from outside; join returns once it has.
    impatient.abortEventChannelConnection();
    loop.join();
    // Releases the held requests only after the loop is gone.
    server.https.release();
    ASSERT_TRUE(askedAgain);
    const auto all = server.https.requestsTo(SfbMockServer::kEventsPath);
    // The request after the time-out has the same target as the one that timed out.
    EXPECT_EQ(all[asked].target, all[asked + 1].target);
    EXPECT_TRUE(impatient.bEventChannelLoopWasQuit());
}

TEST_F(KelsaHttpTest, HostileRepliesEndInACleanErrorWithBoundedMemory) {
    const std::string token = signIn();
    ASSERT_FALSE(token.empty());
    const std::string eventsUrl = std::string("https://webpool.corp.test") + SfbMockServer::kEventsPath;
    const std::string presenceUrl = std::string("https://webpool.corp.test") + SfbMockServer::kPresencePath;
    // depth copies of open followed by depth copies of close: depth 2 of <root> gives
    // <root><root></root></root>.
    auto nested = [](std::size_t depth, const std::string& open, const std::string& close) {
        std::string out;
        for (std::size_t i = 0; i < depth; ++i) out += open;
        for (std::size_t i = 0; i < depth; ++i) out += close;
        return out;
    };
    const std::string deepJson = nested(200000, "{\"availability\":", "}");
    const std::string deepXml = nested(200000, "<root>", "</root>");
    // 2^30 bytes; the plain body below is three halves of that, 1610612736 bytes.
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    auto answer = [&](const char* path, std::function<MockResponse()> make) {
        // The handler runs for each matching request and builds its answer then, so a large body
        // is made only when asked for.
        server.https.on("GET", path, [make](const MockRequest&, MockResponse& out) { out = make(); });
    };
    const struct {
        std::string what;
        std::function<MockResponse()> reply;
    } replies[] = {
        {"200k nesting",
         [&] {
             return MockResponse{200, {}, deepJson, "application/json"};
         }},
        {"gzip bomb", [&] { return StreamedZeros(kGiB, true); }},
        {"1.5 GB plain body", [&] { return StreamedZeros(3 * kGiB / 2, false); }},
    };
    // Only the lines the client writes here reach this log.
    TempFolder logs;
    const auto testLog = std::make_shared<DebugLog>(logs.path());
    ScopedProcessWide<DebugLog> installedLog{testLog};
    for (const auto& r : replies) {
        answer(SfbMockServer::kPresencePath, r.reply);
        answer(SfbMockServer::kEventsPath, r.reply);
        answer("/", r.reply);
        // The steps run under MemoryBoundedChild with the bound 64 and must finish within it; for
        // every hostile body no presence is read and discovery fails.
        const auto outcome = MemoryBoundedChild::run(64, [&] {
            const auto before = listener->calls().size();
            std::string seen =
                http->httpGet_MyPresence(presenceUrl, token, "BearerCwt") ? "presence" : "none";
            http->httpGet_EventChannels(eventsUrl, presenceUrl, token, "BearerCwt");
            seen += http->bEventChannelLoopWasQuit() ? ", loop quit" : ", loop on";
            const bool found = http->httpGet_StartAutomaticDiscovery("corp.test", 1, 1).bAutodiscoverySuccess;
            seen += found ? ", discovered" : ", not discovered";
            const auto calls = listener->calls();
            for (auto call = calls.begin() + static_cast<std::ptrdiff_t>(before); call != calls.end(); ++call)
                seen += ", " + *call;
            return seen;
        });
        ASSERT_TRUE(outcome.finished) << r.what << ": " << outcome.text;
        // Only the lost channel is reported.
        EXPECT_EQ(outcome.text, "none, loop quit, not discovered, busy:0, user:Offline, map, connected:0")
            << r.what;
    }
    // 200000 nested elements in a discovery answer, read outside the child, also fail discovery.
    server.https.reply("GET", "/", {200, {}, deepXml, "application/xml"});
    EXPECT_FALSE(http->httpGet_StartAutomaticDiscovery("corp.test", 1, 1).bAutodiscoverySuccess);
    // Each reply reached the log as its length and a short prefix at most.
    const std::string log = readFile(testLog->logFile());
    // Though the replies ran to gigabytes, the log stays under 64 KiB.
    EXPECT_LT(log.size(), 64u * 1024u);
    // The client did write to this log.
    EXPECT_NE(log.find("KelsaHttp"), std::string::npos);
    for (const std::string& secret : SfbMockServer::secrets()) EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(KelsaHttpTest, AStopEndsAHeldRequestAndTheLoop) {
    const std::string token = signIn();
    // The events request is held, so the loop is waiting inside it when the stop comes.
    server.https.hold(SfbMockServer::kEventsPath);
    std::thread loop([&] {
        http->httpGet_EventChannels(std::string("https://webpool.corp.test") + SfbMockServer::kEventsPath,
                                    std::string("https://webpool.corp.test") + SfbMockServer::kPresencePath,
                                    token, "BearerCwt");
    });
    ASSERT_TRUE(server.https.waitForHeld(kPatience));
    const auto before = listener->calls().size();
    // Stops the token the fixture's attempt began with.
    stop.request_stop();
    loop.join();
    EXPECT_TRUE(http->bEventChannelLoopWasQuit());
    EXPECT_EQ(listener->calls().size(), before);  // a stop is no lost channel
    // The stopped loop did not ask again.
    EXPECT_EQ(server.https.requestsTo(SfbMockServer::kEventsPath).size(), 1u);
}

// Size of the shared debug log, taken before a step so later searches start after it.
std::size_t debugLogSize() { return readFile(sharedDebugLog().logFile()).size(); }

// The last "httpPost_GetWebTicketToken ExitN" line the debug log got after its first `from`
// characters ("" when there is none).
std::string lastWebTicketExit(std::size_t from) {
    const std::string log = readFile(sharedDebugLog().logFile()).substr(from);
    const std::string marker = "KelsaHttp httpPost_GetWebTicketToken Exit";
    // rfind finds the last exit line after from.
    const auto at = log.rfind(marker);
    if (at == std::string::npos) return "";
    const auto start = at + marker.size();
    // With no newline, find gives npos, and npos - start is still huge, so substr takes the rest.
    return log.substr(start, log.find('\n', start) - start);
}

bool wellFormed(const std::string& body) {
    pugi::xml_document doc;
    // pugixml's parse result converts to true only on success.
    return static_cast<bool>(doc.load_string(body.c_str()));
}

TEST_F(KelsaHttpTest, GetsAWebTicketForManagedAndFederatedDomains) {
    using namespace std::chrono;
    const std::string created = "2026-12-12T10:00:00.250Z", expires = "2026-12-12T10:05:00.250Z";
    // Managed, then federated, each with its own mock server.
    for (const bool federated : {false, true}) {
        SfbMockServer mock;
        ASSERT_TRUE(mock.https.started());
        mock.useWebTickets(federated);
        WebServicesConfig config = http->config();
        config.http.connectTo = mock.connectTo();
        KelsaHttp client(config, clock);
        // A fixed wall clock, so the Created and Expires timestamps in the request bodies are
        // predictable.
        client.setWallClock([] { return system_clock::time_point(milliseconds(1797069600250)); });
        client.beginAttempt(stop.get_token(), "corp.test");
        client.httpGet_StartAutomaticDiscovery("corp.test", 1, 1);  // learns the pool domain

        const auto info =
            client.httpGet_GetAuthenticationInformation(SfbMockServer::kUserUrl, SfbMockServer::kOAuthUrl);
        // The mock's challenge selects the web ticket grant.
        EXPECT_EQ(info.GrantType, "webticket");
        EXPECT_EQ(info.WebTicketTokenUrl, SfbMockServer::kWebTicketUrl);
        const std::string ticket = client.httpPost_GetWebTicketToken(SfbMockServer::kUserUrl, "ann@corp.test",
                                                                     SfbMockServer::kPassword);
        // The ticket is returned as issued, with no type prefix.
        EXPECT_EQ(ticket, SfbMockServer::kOpaqueTicket) << "federated " << federated;
        // The UCWA link is asked with the ticket in its own header.
        const auto link = client.RunAutodiscoveryToGetUCWAApplicationsUrlOrRedirectUrl(
            SfbMockServer::kUserUrl, ticket, "WebTicket");
        EXPECT_EQ(link.ResultUrl, "https://webpool.corp.test/ucwa/oauth/v1/applications");
        // The ticket is not sent in the authorization header.
        EXPECT_FALSE(mock.https.requestsTo(SfbMockServer::kUserPath).back().header("authorization"));

        const auto mex = mock.https.requestsTo(SfbMockServer::kMexPath);
        ASSERT_EQ(mex.size(), 1u);
        EXPECT_EQ(mex[0].header("content-type"), "application/soap+xml");
        // The metadata request is SOAP addressed to the ticket URL plus /mex.
        EXPECT_NE(mex[0].body.find(std::string(">") + SfbMockServer::kWebTicketUrl + "/mex</wsa:To>"),
                  std::string::npos);
        const auto realm = mock.https.requestsTo("/getuserrealm.srf");
        ASSERT_EQ(realm.size(), 1u);
        // The realm lookup goes to the configured identity host.
        EXPECT_EQ(realm[0].header("host"), SfbMockServer::kIdentityHost);
        const auto platform = mock.https.requestsTo("/RST2.srf");
        ASSERT_EQ(platform.size(), 1u);
        EXPECT_EQ(platform[0].header("content-type"), "application/xml");
        // The platform request is addressed to the identity host's token endpoint and names the
        // ticket service's WsFedBearer address.
        EXPECT_NE(
            platform[0].body.find("<wsa:To S:mustUnderstand=\"1\">https://login.test/rst2.srf</wsa:To>"),
            std::string::npos);
        EXPECT_NE(platform[0].body.find(std::string("<wsa:Address>") + SfbMockServer::kWebTicketUrl +
                                        "/WsFedBearer</wsa:Address>"),
                  std::string::npos);
        // The password goes to the domain's own token service only, escaped; the identity platform
        // then gets that service's token instead.
        const auto sts = mock.https.requestsTo(SfbMockServer::kStsPath);
        ASSERT_EQ(sts.size(), federated ? 1u : 0u);
        // Federated sign-in sends the password to the domain's service, managed sign-in to the
        // identity platform.
        const MockRequest& withPassword = federated ? sts[0] : platform[0];
        EXPECT_NE(withPassword.body.find(SfbMockServer::kPasswordInXml), std::string::npos);
        EXPECT_NE(withPassword.body.find("<wsu:Created>" + created + "</wsu:Created><wsu:Expires>" + expires),
                  std::string::npos);
        if (federated) {
            // Federated: the platform request has no password or timestamp, only the domain
            // service's token.
            EXPECT_EQ(platform[0].body.find("wsse:Password"), std::string::npos);
            EXPECT_EQ(platform[0].body.find("Timestamp"), std::string::npos);
            EXPECT_NE(platform[0].body.find(SfbMockServer::kStsToken), std::string::npos);
            EXPECT_NE(sts[0].body.find("urn:federation:MicrosoftOnline"), std::string::npos);
            EXPECT_NE(sts[0].body.find("NoProofKey"), std::string::npos);
        }
        const auto issue = mock.https.requestsTo(SfbMockServer::kBearerPath);
        ASSERT_EQ(issue.size(), 1u);
        EXPECT_EQ(issue[0].header("content-type"), "text/xml; charset=utf-8");
        // The issue request names the user as a sip: address and carries the same timestamps.
        EXPECT_NE(issue[0].body.find("<auth:Value>sip:ann@corp.test</auth:Value>"), std::string::npos);
        EXPECT_NE(issue[0].body.find("<Created>" + created + "</Created><Expires>" + expires + "</Expires>"),
                  std::string::npos);
        // Each request body parses as XML.
        for (const auto& body : {mex[0].body, platform[0].body, issue[0].body})
            EXPECT_TRUE(wellFormed(body)) << body;
        if (federated) {
            EXPECT_TRUE(wellFormed(sts[0].body));
        }
        // The password never went out unescaped.
        EXPECT_FALSE(mock.sawText(SfbMockServer::kPassword));
    }
}

TEST_F(KelsaHttpTest, AWebTicketFailsAtTheStepThatWentWrong) {
    // A SOAP fault body, used for the platform's failures.
    const std::string fault = "<S:Fault>x</S:Fault>";
    const struct {
        const char* what;
        bool federated;
        const char* method;
        const char* path;
        MockResponse answer;
        // The exit number expected in the last ticket-exit line this case logs.
        const char* exit;
    } cases[] = {
        {"no web ticket service header", true, "GET", SfbMockServer::kUserPath, {401, {}, "denied"}, "3"},
        {"metadata without the service",
         true,
         "POST",
         SfbMockServer::kMexPath,
         {200, {}, "<wsdl:definitions/>"},
         "13"},
        {"no port named WsFedBearer",
         true,
         "POST",
         SfbMockServer::kMexPath,
         {200, {}, SfbMockServer::metadata("wsfedbearer")},
         "15"},
        {"realm reply not ASCII",
         true,
         "GET",
         "/getuserrealm.srf",
         {200, {}, "<RealmInfo>caf\xc3\xa9</RealmInfo>"},
         "19"},
        {"token service names an http address",
         true,
         "GET",
         "/getuserrealm.srf",
         {200,
          {},
          "<STSAuthURL>http://sts.fabrikam.test/adfs/services/trust/2005/usernamemixed</STSAuthURL>"},
         "21"},
        {"token of the domain's service under another prefix",
         true,
         "POST",
         SfbMockServer::kStsPath,
         {200, {}, "<q:RequestedSecurityToken>x</q:RequestedSecurityToken>"},
         "31"},
        {"empty metadata reply", true, "POST", SfbMockServer::kMexPath, {200, {}, ""}, "11"},
        {"empty realm reply", true, "GET", "/getuserrealm.srf", {200, {}, ""}, "20"},
        {"empty reply of the domain's token service",
         true,
         "POST",
         SfbMockServer::kStsPath,
         {200, {}, ""},
         "29"},
        {"empty federated identity platform reply", true, "POST", "/RST2.srf", {200, {}, ""}, "64"},
        {"empty managed identity platform reply", false, "POST", "/RST2.srf", {200, {}, ""}, "48"},
        {"managed identity platform fault", false, "POST", "/RST2.srf", {500, {}, fault}, "50"},
        {"empty issue reply", true, "POST", SfbMockServer::kBearerPath, {200, {}, ""}, "61"},
        {"identity platform fault: the federation token stays, without a proof secret",
         true,
         "POST",
         "/RST2.srf",
         {500, {}, fault},
         "52"},
        {"identity platform without proof secret",
         true,
         "POST",
         "/RST2.srf",
         {200, {}, "<wst:RequestedSecurityToken>t</wst:RequestedSecurityToken>"},
         "52"},
        {"web ticket service outside the sign-in domains",
         true,
         "POST",
         SfbMockServer::kMexPath,
         {200,
          {},
          "<wsdl:service name=\"WebTicketService\"><wsdl:port name=\"WsFedBearer\"><soap:address "
          "location=\"https://evil.test/WebTicket/WsFedBearer\"/></wsdl:port></wsdl:service>"},
         "53"},
        {"metadata redirected to another domain, which names its own ticket service",
         true,
         "POST",
         SfbMockServer::kMexPath,
         {307, {{"Location", "https://evil.test/evil-mex"}}, "moved"},
         "53"},
        {"ticket redirected to another host",
         true,
         "POST",
         SfbMockServer::kBearerPath,
         {307, {{"Location", "https://evil.test/WebTicket/WsFedBearer"}}, "moved"},
         "59"},
        {"issued token under a prefix",
         true,
         "POST",
         SfbMockServer::kBearerPath,
         {200, {}, "<t:RequestedSecurityToken>x</t:RequestedSecurityToken>"},
         "63"},
    };
    // Each case replaces one answer of the mock's web ticket flow, managed or federated; the exit
    // number shows which step gave up.
    for (const auto& c : cases) {
        SfbMockServer mock;
        ASSERT_TRUE(mock.https.started());
        mock.useWebTickets(c.federated);
        mock.https.reply(c.method, c.path, c.answer);
        // Another metadata answer, naming a ticket service on evil.test, reached only through the
        // redirect case.
        mock.https.reply(
            "POST", "/evil-mex",
            {200,
             {},
             "<wsdl:service name=\"WebTicketService\"><wsdl:port name=\"WsFedBearer\"><soap:address "
             "location=\"https://evil.test/WebTicket/WsFedBearer\"/></wsdl:port></wsdl:service>"});
        WebServicesConfig config = http->config();
        config.http.connectTo = mock.connectTo();
        KelsaHttp client(config, clock);
        client.beginAttempt(stop.get_token(), "corp.test");
        client.httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
        // The log's size now, so only this case's exit line is read.
        const auto logBefore = debugLogSize();
        EXPECT_EQ(client.httpPost_GetWebTicketToken(SfbMockServer::kUserUrl, "ann@corp.test",
                                                    SfbMockServer::kPassword),
                  "")
            << c.what;
        EXPECT_EQ(lastWebTicketExit(logBefore), c.exit) << c.what;
        // No request reached the WsFedBearer path that the evil.test metadata names.
        EXPECT_TRUE(mock.https.requestsTo("/WebTicket/WsFedBearer").empty()) << c.what;
        // evil.test may at most answer the redirected metadata request, which carries nothing secret.
        for (const auto& request : mock.https.requests()) {
            if (request.header("host") == std::optional<std::string>("evil.test")) {
                // The only request evil.test may receive is the redirected metadata one.
                EXPECT_EQ(request.path, "/evil-mex") << c.what;
            }
        }
    }
}

TEST_F(KelsaHttpTest, AWebTicketTellsWhenTheTokenServiceRefusedThePassword) {
    // A fault the mock builds as a failed authentication.
    const std::string refusal =
        SfbMockServer::failedAuthentication("S", "http://schemas.xmlsoap.org/ws/2005/02/trust");
    const struct {
        const char* what;
        bool federated;
        const char* path;  // answered with `answer` instead of the mock's own reply
        MockResponse answer;
        bool refused;
    } cases[] = {
        {"managed, wrong password", false, "/RST2.srf", {500, {}, refusal}, true},
        {"federated, wrong password at the domain's token service",
         true,
         SfbMockServer::kStsPath,
         {500, {}, refusal},
         true},
        {"managed, another fault", false, "/RST2.srf", {500, {}, "<S:Fault>busy</S:Fault>"}, false},
        // The identity platform saw the domain's token, not the password.
        {"federated, the identity platform refuses the domain's token",
         true,
         "/RST2.srf",
         {500, {}, refusal},
         false},
        {"managed, server error", false, "/RST2.srf", {503, {}, "FailedAuthentication"}, false},
    };
    // Rows: "refused" is reported when the service that received the password refuses it as a
    // failed authentication; another fault, a 503 whose body only contains the word, and the
    // platform refusing the federation token are not.
    for (const auto& c : cases) {
        SfbMockServer mock;
        ASSERT_TRUE(mock.https.started());
        mock.useWebTickets(c.federated);
        mock.https.reply("POST", c.path, c.answer);
        WebServicesConfig config = http->config();
        config.http.connectTo = mock.connectTo();
        KelsaHttp client(config, clock);
        // A listener per case, so calls from other cases do not mix in.
        auto recorder = std::make_shared<RecordingListener>();
        client.setListener(recorder);
        client.beginAttempt(stop.get_token(), "corp.test");
        client.httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
        EXPECT_EQ(client.httpPost_GetWebTicketToken(SfbMockServer::kUserUrl, "ann@corp.test",
                                                    SfbMockServer::kPassword),
                  "")
            << c.what;
        EXPECT_EQ(recorder->calls(),
                  c.refused ? std::vector<std::string>{"refused"} : std::vector<std::string>{})
            << c.what;
    }
}

// What the web ticket's servers answer reaches the system log as a length and a short escaped
// prefix: a header, the metadata's service element and the realm answer.
TEST_F(KelsaHttpTest, WebTicketAnswersReachTheSystemLogAsExcerpts) {
    // 4000 characters, far more than an excerpt may hold.
    const std::string padding(4000, 'x');
    // A newline followed by text that would read as a log line of its own if copied raw.
    const std::string forged = "\nforged: line";
    server.useWebTickets(true);
    // A filler header pads the challenge answer.
    server.https.reply("GET", SfbMockServer::kUserPath,
                       {401,
                        {{"X-MS-WebTicketURL", SfbMockServer::kWebTicketUrl}, {"X-Filler", padding}},
                        "web ticket required"});
    std::string metadata = SfbMockServer::metadata("WsFedBearer");
    metadata.insert(metadata.find("</wsdl:service>"),
                    "<wsdl:documentation>" + padding + forged + "</wsdl:documentation>");
    server.https.reply("POST", SfbMockServer::kMexPath, {200, {}, metadata, "application/soap+xml"});
    server.https.reply(
        "GET", "/getuserrealm.srf",
        {200,
         {},
         std::string("<RealmInfo Success=\"true\"><NameSpaceType>Federated</NameSpaceType><STSAuthURL>") +
             SfbMockServer::kStsUrl + "</STSAuthURL><Filler>" + padding + forged + "</Filler></RealmInfo>",
         "text/xml"});
    http->httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
    // The flow still succeeds with the padded answers.
    EXPECT_EQ(
        http->httpPost_GetWebTicketToken(SfbMockServer::kUserUrl, "ann@corp.test", SfbMockServer::kPassword),
        SfbMockServer::kOpaqueTicket);
    for (const auto& line : systemLog->lines()) {
        // No 200-character stretch of the padding appears, so excerpts are shorter.
        EXPECT_EQ(line.find(padding.substr(0, 200)), std::string::npos) << line.substr(0, 80);
        // The newline never reaches a line unescaped.
        EXPECT_EQ(line.find(forged), std::string::npos) << line.substr(0, 80);
    }
}

// The identity platform's realm answer vouches for the domain's token service only when it came
// over https from trusted hosts on every hop. Redirected to plain http, or over https to a host of
// another domain, the token service it names is like any host a plain-http answer named: refused in
// an automatic sign-in, asked about in one started by hand.
TEST_F(KelsaHttpTest, ARealmAnswerBehindAnUntrustedHopDoesNotVouchForTheTokenService) {
    const std::string realmAnswer =
        std::string("<RealmInfo Success=\"true\"><NameSpaceType>Federated</NameSpaceType><STSAuthURL>") +
        SfbMockServer::kStsUrl + "</STSAuthURL></RealmInfo>";
    const struct {
        const char* what;
        const char* redirect;
        bool automatic, confirms, sent;
    } cases[] = {
        {"plain http, automatic", "http://lyncdiscover.corp.test/realm", true, false, false},
        {"plain http, by hand, declined", "http://lyncdiscover.corp.test/realm", false, false, false},
        {"plain http, by hand, confirmed", "http://lyncdiscover.corp.test/realm", false, true, true},
        {"another domain, automatic", "https://evil.test/realm", true, false, false},
        {"another domain, by hand, confirmed", "https://evil.test/realm", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SfbMockServer mock;
        ASSERT_TRUE(mock.https.started()) << mock.https.error();
        ASSERT_TRUE(mock.plain.started()) << mock.plain.error();
        mock.useWebTickets(true);
        // The realm lookup is redirected; both sides serve the realm answer at /realm, so the
        // redirect lands either way.
        mock.https.reply("GET", "/getuserrealm.srf", {302, {{"Location", c.redirect}}, "moved"});
        for (HttpsMockServer* answering : {&mock.https, &mock.plain})
            answering->reply("GET", "/realm", {200, {}, realmAnswer, "text/xml"});
        WebServicesConfig config = http->config();
        config.http.connectTo = mock.connectTo();
        KelsaHttp client(config, clock);
        auto recorder = std::make_shared<RecordingListener>();
        recorder->automatic = c.automatic;
        recorder->confirms = c.confirms;
        client.setListener(recorder);
        client.beginAttempt(stop.get_token(), "corp.test");
        client.httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
        const std::size_t logLines = systemLog->lines().size();

        const std::string ticket = client.httpPost_GetWebTicketToken(SfbMockServer::kUserUrl, "ann@corp.test",
                                                                     SfbMockServer::kPassword);
        EXPECT_EQ(ticket, c.sent ? SfbMockServer::kOpaqueTicket : "");
        // The realm answer was fetched once.
        EXPECT_EQ(mock.https.requestsTo("/realm").size() + mock.plain.requestsTo("/realm").size(), 1u);
        EXPECT_EQ(mock.https.requestsTo(SfbMockServer::kStsPath).size(), c.sent ? 1u : 0u);
        // In every case the listener is asked exactly once about the token service's host; whether
        // the password is sent follows its answer.
        EXPECT_EQ(recorder->calls(), std::vector<std::string>{"confirm:sts.fabrikam.test"});
        const auto lines = systemLog->lines();
        const bool refusalLogged =
            std::any_of(lines.begin() + logLines, lines.end(), [](const std::string& line) {
                return line.find("refused: sts.fabrikam.test was named by an answer") != std::string::npos;
            });
        // The refusal is logged exactly when the password was not sent.
        EXPECT_EQ(refusalLogged, !c.sent);
    }
}

TEST_F(KelsaHttpTest, TheUserNameIsOneRealmQueryValue) {
    server.useWebTickets(false);
    http->httpGet_StartAutomaticDiscovery("corp.test", 1, 1);
    // A user name holding & and #, which would split or cut a query string if not escaped.
    http->httpPost_GetWebTicketToken(SfbMockServer::kUserUrl, "a&b#c@corp.test", SfbMockServer::kPassword);
    const auto realm = server.https.requestsTo("/getuserrealm.srf");
    ASSERT_EQ(realm.size(), 1u);
    // param() reads decoded values: one login value equal to the name, and xml=1.
    EXPECT_EQ(realm[0].param("login"), std::vector<std::string>{"a&b#c@corp.test"});
    EXPECT_EQ(realm[0].param("xml"), std::vector<std::string>{"1"});
    // No other parameter appeared.
    EXPECT_EQ(realm[0].params.size(), 2u);
    // The name is escaped in the token request too.
    const auto platform = server.https.requestsTo("/RST2.srf");
    ASSERT_EQ(platform.size(), 1u);
    // In the XML body & is escaped as &amp;.
    EXPECT_NE(platform[0].body.find("<wsse:Username>a&amp;b#c@corp.test</wsse:Username>"), std::string::npos);
}

// The identity host comes from the setting the Teams connection uses, with the public host as default.
TEST(KelsaHttpIdentityHost, FollowsTheTeamsIdentitySetting) {
    TempFolder folder;
    auto settings = std::make_shared<ConfigurationSettings>(folder.path() / "settings.json");
    ScopedProcessWide<ConfigurationSettings> installed{settings};
    // With no identity setting stored, the default host is used.
    EXPECT_EQ(KelsaHttp::createShared()->config().identityHost, "login.microsoftonline.com");
    settings->StoreSettings_TeamsIdentityBaseUrl("https://Login.Example.test:8443/");
    // From a URL only the host is kept, lower-cased, without port or path.
    EXPECT_EQ(KelsaHttp::createShared()->config().identityHost, "login.example.test");
    settings->StoreSettings_TeamsIdentityBaseUrl("not a url");
    // A value that is not a URL falls back to the default.
    EXPECT_EQ(KelsaHttp::createShared()->config().identityHost, "login.microsoftonline.com");
}

}  // namespace
