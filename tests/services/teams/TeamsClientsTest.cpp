// The identity platform's token endpoint and Graph presence against https mocks on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "services/http/HttpClient.h"
#include "services/teams/GraphPresenceClient.h"
#include "services/teams/Pkce.h"
#include "services/teams/TeamsConfig.h"
#include "services/teams/TeamsHttp.h"
#include "services/teams/TeamsTokenClient.h"
#include "support/HttpsMockServer.h"
#include "support/Patience.h"

namespace {

using namespace std::chrono_literals;
// Both token requests, for a code and for a refresh, go to this one path, so
// mock.requestsTo(kTokenPath) counts them together; "tenant-x" matches config.tenant set in SetUp.
constexpr const char* kTokenPath = "/tenant-x/oauth2/token";
constexpr const char* kPresencePath = "/beta/me/presence";

// Each test gets a fresh https mock that answers for two host names, a config pointed at it, and
// an HttpClient that trusts the mock's certificate.
class TeamsClients : public ::testing::Test {
protected:
    // An ASSERT here ends the test before any request if the mock did not start. The client secret
    // holds characters that mean something in a form (=, &, +, %, ?), so the form tests can show
    // it arrives decoded back intact.
    void SetUp() override {
        ASSERT_TRUE(mock.started()) << mock.error();
        config.identityBaseUrl = mock.origin("login.test");
        config.graphBaseUrl = mock.origin("graph.test");
        config.tenant = "tenant-x";
        config.clientSecret = "s=cr&t+%?x";
    }
    // The client trusts the mock's CA file and reaches login.test and graph.test through
    // connectTo, which sends those names to the mock instead of resolving them.
    HttpConfig httpConfig() const {
        HttpConfig c;
        c.caFile = mock.caFile();
        c.connectTo = mock.connectTo();
        return c;
    }
    // Sets the answer for every later POST to the token path until it is replaced; the content
    // type defaults to JSON.
    void tokenReply(int status, std::string body, std::string type = "application/json") {
        mock.reply("POST", kTokenPath, MockResponse{status, {}, std::move(body), std::move(type)});
    }

    // Declared before http on purpose: members are built in declaration order, and http's
    // initializer calls httpConfig(), which reads mock.
    HttpsMockServer mock{{"login.test", "graph.test"}};
    // Starts from the built-in values; SetUp then points the base URLs, tenant and secret at the
    // mock.
    TeamsConfig config = TeamsConfig::builtIn();
    HttpClient http{httpConfig(), TeamsHttpPolicy()};
};

TEST_F(TeamsClients, TheAuthorizeUrlAndTheTokenFormCarryEveryValueIntact) {
    const PkcePair pkce = MakePkcePair();
    // 43 characters is the length of 32 bytes in unpadded base64url (32 × 4 / 3, rounded up).
    EXPECT_EQ(pkce.verifier.size(), 43u);
    EXPECT_EQ(PkceChallengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");  // the example of the PKCE standard
    // The state carries +, = and &, so the check below sees whether it is percent-encoded
    // (st%2B%3D%26) and not cut at the &.
    const std::string url = config.authorizeUrl(pkce.challenge, "st+=&");
    // rfind(prefix, 0) == 0 is a starts-with test: the URL must begin with the identity origin,
    // the tenant, the authorize path and client_id.
    EXPECT_EQ(url.rfind(mock.origin("login.test") + "/tenant-x/oauth2/authorize?client_id=", 0), 0u) << url;
    // Scope spaces must appear as %20, not '+', and the redirect URI and resource are fully
    // percent-encoded.
    EXPECT_NE(url.find("&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A8091%2Fauth"
                       "&scope=user.read%20presence.read%20offline_access&resource=https%3A%2F%2Fgraph.test"),
              std::string::npos)
        << url;
    EXPECT_NE(url.find("&code_challenge=" + pkce.challenge + "&code_challenge_method=S256&state=st%2B%3D%26"),
              std::string::npos);

    // This single reply answers both token requests below, since both go to kTokenPath.
    tokenReply(200, R"({"token_type":"Bearer","access_token":"at","expires_in":3599,"refresh_token":"rt"})");
    TeamsTokenClient client(http, config);
    // A code containing & and = would split into extra form fields if it were not encoded.
    const TokenReply code = client.GetBearerTokenForCode("c&o=de", pkce.verifier, {});
    ASSERT_EQ(code.outcome, TokenReply::Outcome::Complete) << code.error;
    // A '+' left unencoded would be decoded by the server as a space, so this token shows whether
    // encoding is complete.
    const TokenReply refresh = client.GetBearerTokenUsingRefreshToken("r+t/=", {});
    ASSERT_EQ(refresh.outcome, TokenReply::Outcome::Complete);

    const auto sent = mock.requestsTo(kTokenPath);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The form as the server decodes it.
    auto form = [](const MockRequest& r) {
        httplib::Params fields;
        httplib::detail::parse_query_text(r.body, fields);
        return std::multimap<std::string, std::string>(fields.begin(), fields.end());
    };
    const auto first = form(sent[0]);
    const std::multimap<std::string, std::string> expected{
        {"grant_type", "authorization_code"},
        {"code", "c&o=de"},
        {"client_id", config.clientId},
        {"scope", "user.read presence.read offline_access"},
        {"redirect_uri", "http://localhost:8091/auth"},
        {"client_secret", "s=cr&t+%?x"},
        {"code_verifier", pkce.verifier}};
    // Whole-map equality: every expected field present exactly once and nothing extra.
    EXPECT_EQ(first, expected);
    // The verifier that was sent must hash to the challenge put in the authorize URL, which ties
    // the two steps together.
    EXPECT_EQ(PkceChallengeFor(first.find("code_verifier")->second), pkce.challenge);
    const auto second = form(sent[1]);
    EXPECT_EQ(second.find("grant_type")->second, "refresh_token");
    EXPECT_EQ(second.find("refresh_token")->second, "r+t/=");
    // A refresh carries no code_verifier, but the client secret still goes with it.
    EXPECT_EQ(second.count("code_verifier"), 0u);
    EXPECT_EQ(second.find("client_secret")->second, "s=cr&t+%?x");
}

TEST_F(TeamsClients, TokenReplies) {
    using O = TokenReply::Outcome;
    struct Case {
        const char* name;
        int status;
        const char* body;
        O outcome;
        // The value RefreshIntervalFromExpiresIn must give for the stored expires_in; unused
        // unless the outcome is Complete.
        std::int64_t interval;  // for a complete answer
    };
    // The cases set the rules: any error field refuses even with tokens, except
    // temporarily_unavailable and server_error, which fail at any status, as does every error with
    // a 5xx; a missing token_type or an empty refresh token refuses; a body that is not JSON
    // fails. For intervals, expires_in as text or number both work: 3599 and 3600 give 3300, while
    // 1800, 3300 and 3601 pass unchanged, and "x" gives 0.
    const Case cases[] = {
        {"good", 200,
         R"({"token_type":"Bearer","access_token":"A1","expires_in":"1800","refresh_token":"R1"})",
         O::Complete, 1800},
        {"error with tokens", 400,
         R"({"error":"invalid_grant","token_type":"Bearer","access_token":"A","expires_in":"1","refresh_token":"R"})",
         O::Refused, 0},
        {"no token_type", 200, R"({"access_token":"A","expires_in":"3599","refresh_token":"R"})", O::Refused,
         0},
        {"empty refresh_token", 200,
         R"({"token_type":"Bearer","access_token":"A","expires_in":"3599","refresh_token":""})", O::Refused,
         0},
        {"server busy", 503, R"({"error":"temporarily_unavailable"})", O::Failed, 0},
        {"server error", 500, R"({"error":"server_error","error_description":"x"})", O::Failed, 0},
        {"server busy with 400", 400, R"({"error":"temporarily_unavailable"})", O::Failed, 0},
        {"server error with 200", 200, R"({"error":"server_error"})", O::Failed, 0},
        {"5xx with any error", 503, R"({"error":"interaction_required"})", O::Failed, 0},
        {"registration refused", 401, R"({"error":"invalid_client"})", O::Refused, 0},
        {"sign-in needed", 400, R"({"error":"interaction_required"})", O::Refused, 0},
        {"unknown error", 400, R"({"error":"something_new"})", O::Refused, 0},
        {"not JSON", 200, "token_type=Bearer&access_token=A", O::Failed, 0},
        {"400 with HTML", 400, "<html><body>Bad request</body></html>", O::Failed, 0},
        {"500 with HTML", 500, "<html><body>Internal error</body></html>", O::Failed, 0},
        {"expires_in 3599", 200,
         R"({"token_type":"B","access_token":"A","expires_in":"3599","refresh_token":"R"})", O::Complete,
         3300},
        {"expires_in number 3600", 200,
         R"({"token_type":"B","access_token":"A","expires_in":3600,"refresh_token":"R"})", O::Complete, 3300},
        {"expires_in 3300", 200,
         R"({"token_type":"B","access_token":"A","expires_in":"3300","refresh_token":"R"})", O::Complete,
         3300},
        {"expires_in 3601", 200,
         R"({"token_type":"B","access_token":"A","expires_in":"3601","refresh_token":"R"})", O::Complete,
         3601},
        {"expires_in x", 200, R"({"token_type":"B","access_token":"A","expires_in":"x","refresh_token":"R"})",
         O::Complete, 0},
    };
    // One client serves all cases; each pass only replaces the mock's answer.
    TeamsTokenClient client(http, config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bodies starting with '<' are served as text/html, so the HTML cases fail on content and
        // type together.
        tokenReply(c.status, c.body, c.body[0] == '<' ? "text/html" : "application/json");
        const TokenReply reply = client.GetBearerTokenUsingRefreshToken("R0", {});
        EXPECT_EQ(reply.outcome, c.outcome) << reply.error;
        // Tokens are present exactly when the outcome is Complete.
        EXPECT_EQ(reply.tokens.has_value(), c.outcome == O::Complete);
        if (!reply.tokens) continue;
        // Even where token_type is "B", the stored access token starts with "Bearer ".
        EXPECT_EQ(reply.tokens->accessToken.rfind("Bearer ", 0), 0u);
        EXPECT_EQ(RefreshIntervalFromExpiresIn(reply.tokens->expiresIn), c.interval);
    }
    EXPECT_EQ(client.GetBearerTokenUsingRefreshToken("", {}).outcome, O::Failed);
    EXPECT_EQ(client.GetBearerTokenForCode("", "v", {}).outcome, O::Failed);
    EXPECT_EQ(mock.requestsTo(kTokenPath).size(), std::size(cases)) << "an empty value is never sent";
    // Leading spaces, a plus sign and trailing text are tolerated ("  +42s" gives 42), and a
    // negative value is kept.
    EXPECT_EQ(RefreshIntervalFromExpiresIn("  +42s"), 42);
    EXPECT_EQ(RefreshIntervalFromExpiresIn("-5"), -5);
}

TEST_F(TeamsClients, PresenceReplies) {
    using K = PresenceReply::Kind;
    struct Case {
        const char* name;
        int status;
        const char* body;
        K kind;
        const char* word;
    };
    // Availability is matched without regard to letter case and Available becomes Online; an
    // activity of InACall, in any case, gives OnCall whatever the availability, even when it is
    // missing or unknown. AvailableIdle and PresenceUnknown give Unknown with no word; an error
    // status, a non-text availability or a body that is not JSON gives None.
    const Case cases[] = {
        {"available", 200, R"({"availability":"Available","activity":"Available"})", K::Word, "Online"},
        {"letter case", 200, R"({"availability":"dOnOtDiStUrB","activity":"Presenting"})", K::Word,
         "DoNotDisturb"},
        {"busy", 200, R"({"availability":"Busy","activity":"InAMeeting"})", K::Word, "Busy"},
        {"be right back", 200, R"({"availability":"BeRightBack","activity":"BeRightBack"})", K::Word,
         "BeRightBack"},
        {"away", 200, R"({"availability":"AWAY","activity":"Away"})", K::Word, "Away"},
        {"offline", 200, R"({"availability":"Offline","activity":"OffWork"})", K::Word, "Offline"},
        {"in a call", 200, R"({"availability":"Available","activity":"InACall"})", K::Word, "OnCall"},
        {"unknown in a call", 200, R"({"availability":"BusyIdle","activity":"inacall"})", K::Word, "OnCall"},
        {"in a call without availability", 200, R"({"activity":"InACall"})", K::Word, "OnCall"},
        {"available idle", 200, R"({"availability":"AvailableIdle","activity":"Available"})", K::Unknown, ""},
        {"presence unknown", 200, R"({"availability":"PresenceUnknown","activity":"PresenceUnknown"})",
         K::Unknown, ""},
        {"401 error JSON", 401, R"({"error":{"code":"InvalidAuthenticationToken","message":"expired"}})",
         K::None, ""},
        {"availability not a text", 200, R"({"availability":3})", K::None, ""},
        {"not JSON", 200, "<html/>", K::None, ""},
    };
    GraphPresenceClient client(http, config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every body is served as JSON, even "<html/>", so that case is refused by parsing alone.
        mock.reply("GET", kPresencePath, MockResponse{c.status, {}, c.body, "application/json"});
        const PresenceReply reply = client.GetPresenceFromMicrosoftGraph("Bearer tok-1", {});
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(reply.word, c.word);
    }
    const auto sent = mock.requestsTo(kPresencePath);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].method, "GET");
    // The Authorization header is sent exactly as given, scheme included, and the target is the
    // bare path.
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[0].target, kPresencePath);

    // Too slow: the request gives up at its time-out with no word.
    GraphPresenceClient impatient(http, config, 300ms);
    // The mock keeps requests to this path unanswered until release().
    mock.hold(kPresencePath);
    EXPECT_EQ(impatient.GetPresenceFromMicrosoftGraph("Bearer tok-1", {}).kind, K::None);
    mock.release();
}

TEST_F(TeamsClients, AStopEndsATransferAtOnce) {
    mock.hold(kTokenPath);
    // Only the stop can end the held request: its time-out is far away.
    TeamsTokenClient client(http, config, 10 * kPatience);
    std::stop_source stop;
    bool held = false;
    // The thread waits until the mock holds the request, then stops it; held records whether that
    // happened in time, and the stop is requested either way so the call below cannot hang.
    std::thread stopper([&] {
        held = mock.waitForHeld(kPatience);
        stop.request_stop();
    });
    const TokenReply reply = client.GetBearerTokenUsingRefreshToken("R0", stop.get_token());
    // Joining first makes reading held afterwards free of a data race.
    stopper.join();
    mock.release();
    EXPECT_TRUE(held);
    EXPECT_EQ(reply.outcome, TokenReply::Outcome::Failed);
    EXPECT_EQ(reply.error, "stopped");
}

TEST_F(TeamsClients, PlainHttpOffLoopbackIsRefusedUnsent) {
    // Plain http, no TLS, so the config below needs no CA file.
    HttpsMockServer plain({"login.test"}, HttpsMockServer::Scheme::Http);
    ASSERT_TRUE(plain.started());
    HttpConfig c;
    c.connectTo = plain.connectTo();
    HttpClient client(c, TeamsHttpPolicy());
    TeamsConfig offLoopback = config;
    offLoopback.identityBaseUrl = plain.origin("login.test");  // http://login.test, mapped to the mock
    offLoopback.graphBaseUrl = plain.origin("login.test");
    EXPECT_EQ(TeamsTokenClient(client, offLoopback).GetBearerTokenUsingRefreshToken("R0", {}).outcome,
              TokenReply::Outcome::Failed);
    EXPECT_EQ(GraphPresenceClient(client, offLoopback).GetPresenceFromMicrosoftGraph("Bearer t", {}).kind,
              PresenceReply::Kind::None);
    // No request reached the plain mock at all: both clients refused before sending.
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_FALSE(TeamsAddressAllowed(offLoopback.authorizeEndpoint())) << "the sign-in page too";
    EXPECT_TRUE(TeamsAddressAllowed(config.authorizeEndpoint()));
    EXPECT_TRUE(TeamsAddressAllowed("http://127.0.0.1:9/common/oauth2/authorize"));

    // Plain http to a loopback address is allowed (a local stand-in of the services).
    plain.reply("GET", kPresencePath,
                MockResponse{200, {}, R"({"availability":"Busy"})", "application/json"});
    TeamsConfig loopback = config;
    loopback.graphBaseUrl = "http://127.0.0.1:" + std::to_string(plain.port());
    EXPECT_EQ(GraphPresenceClient(client, loopback).GetPresenceFromMicrosoftGraph("Bearer t", {}).word,
              "Busy");

    // Its token and client secret still never follow a redirect to another origin.
    mock.reply("GET", kPresencePath, MockResponse{200, {}, R"({"availability":"Away"})", "application/json"});
    // The https mock has good answers ready, so a followed redirect would show up in its request
    // log.
    mock.reply("POST", kTokenPath, MockResponse{200, {}, R"({"access_token":"a"})", "application/json"});
    // The plain mock answers both paths with a 307 to the https origin.
    for (const char* path : {kPresencePath, kTokenPath})
        plain.reply(path == kPresencePath ? "GET" : "POST", path,
                    MockResponse{307, {{"Location", mock.origin("graph.test") + path}}, "", "text/plain"});
    loopback.identityBaseUrl = loopback.graphBaseUrl;
    // Both mappings are present, so the redirect target would be reachable if the client followed
    // it.
    HttpConfig both = httpConfig();
    both.connectTo.push_back(plain.connectTo().front());
    HttpClient redirected(both, TeamsHttpPolicy());
    EXPECT_EQ(GraphPresenceClient(redirected, loopback).GetPresenceFromMicrosoftGraph("Bearer t", {}).kind,
              PresenceReply::Kind::None);
    EXPECT_EQ(TeamsTokenClient(redirected, loopback).GetBearerTokenUsingRefreshToken("R0", {}).outcome,
              TokenReply::Outcome::Failed);
    // An empty log on the https mock shows neither the bearer token nor the client secret went to
    // the other origin.
    EXPECT_TRUE(mock.requests().empty()) << "a secret followed the redirect";
}

}  // namespace
