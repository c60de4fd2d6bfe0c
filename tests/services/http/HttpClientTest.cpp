/*
 * Tests HttpClient against mock servers that the fixture starts for the https test hosts and the
 * plain-http discovery host, with connectTo sending those names to the local servers. Each test
 * registers replies or handlers on a server, performs requests through a client built from
 * config(), then checks both the returned HttpResponse and what the server recorded. Because the
 * servers keep every request they receive, a refused or stopped request can be shown never to have
 * left the client. The tests cover policy refusals, certificate trust, redirects, hosts in another
 * script, stops and time-outs, cookies, when libcurl is loaded, file sinks and body limits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "services/http/FormEncoding.h"
#include "services/http/HttpClient.h"
#include "services/http/UrlParts.h"
#include "support/HangGuard.h"
#include "support/HttpsMockServer.h"
#include "support/MemoryBoundedChild.h"
#include "support/Patience.h"
#include "support/StreamedBody.h"
#include "support/TempFolder.h"

namespace {
using namespace std::chrono_literals;

// Reads this process's memory map, which exists only on Linux, and reports whether any mapping's
// line contains the text. Matching on a substring lets "/libcurl.so" also match a versioned file
// name such as libcurl.so.4.
bool Mapped(std::string_view library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

class HttpClientTest : public ::testing::Test {
protected:
    // A failed ASSERT here stops the test before its body runs, and the server's own error text
    // explains why it did not start.
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error();
        ASSERT_TRUE(plain.started()) << plain.error();
    }
    // Trusts only the https server's CA file, and joins the connect-to entries of both servers so
    // one client reaches all three test hosts. Tests that overwrite connectTo lose these routes on
    // purpose.
    HttpConfig config() const {
        HttpConfig c;
        c.caFile = server.caFile();
        c.connectTo = server.connectTo();
        for (auto& e : plain.connectTo()) c.connectTo.push_back(e);
        return c;
    }
    // Only the URL is set and every other field keeps its default; the tests use this for GETs and
    // set a method themselves when they need one.
    static HttpRequest get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }

    // Serves pool.test and login.test under one certificate authority, so redirects between the
    // two hosts pass the certificate check.
    HttpsMockServer server{{"pool.test", "login.test"}};
    // The discovery host is served over plain http, which the default policy refuses for
    // non-loopback hosts.
    HttpsMockServer plain{{"discover.test"}, HttpsMockServer::Scheme::Http};
};

TEST_F(HttpClientTest, SendsTheRequestAndJoinsRepeatedHeaders) {
    server.on("POST", "/token", [](const MockRequest&, MockResponse& out) {
        out.status = 401;
        out.headers = {{"WWW-Authenticate", "Bearer realm=\"a\""},
                       {"WWW-Authenticate", "MsRtcOAuth href=\"b\""},
                       {"X-Single", "one"}};
        out.body = "denied";
    });
    HttpClient client(config());
    HttpRequest request = get("https://pool.test/token?x=1");
    request.method = "POST";
    request.carriesSecret = true;
    request.header("Content-Type", "application/x-www-form-urlencoded").header("X-Ms-Origin", "signalcast");
    // Without the encoding, the & and = in the password would split it into extra form fields.
    request.body = formEncode({{"grant_type", "password"}, {"password", "p&=+%w"}});

    const HttpResponse response = client.perform(request);
    // ok() reports that the transfer completed, so a 401 reply still counts as ok, and its status
    // and body are checked separately.
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(response.body, "denied");
    // Repeated headers are joined with ", " in the order they came, and the lookup ignores the
    // case of the name.
    EXPECT_EQ(response.header("www-authenticate"), "Bearer realm=\"a\", MsRtcOAuth href=\"b\"");
    EXPECT_EQ(response.header("X-SINGLE"), "one");
    EXPECT_FALSE(response.header("x-missing"));

    const auto seen = server.requestsTo("/token");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("x"), std::vector<std::string>{"1"});
    EXPECT_EQ(seen[0].header("x-ms-origin"), "signalcast");
    // The request carries no Expect header, so the server never has to send an interim 100
    // Continue before the body.
    EXPECT_FALSE(seen[0].header("expect"));
    // The server's form parser gets the password back byte for byte.
    EXPECT_EQ(seen[0].body, "grant_type=password&password=p%26%3D%2B%25w");
}

TEST_F(HttpClientTest, RefusedRequestsNeverReachTheServer) {
    server.reply("GET", "/x", {});
    plain.reply("GET", "/x", {});
    HttpClient client(config());
    HttpRequest secretOverHttp = get("http://discover.test/x");
    secretOverHttp.carriesSecret = true;
    HttpRequest plainToRemote = get("http://discover.test/x");
    // Secret over http, plain http to a remote host under the default policy, an ftp URL and a
    // relative URL: the client refuses each one before it opens any connection.
    for (const HttpRequest& request : {secretOverHttp, plainToRemote, get("ftp://pool.test/x"), get("/x")}) {
        const HttpResponse response = client.perform(request);
        EXPECT_EQ(response.result, HttpResponse::kRefusedByPolicy) << request.url;
    }
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_TRUE(server.requests().empty());

    // A discovery client may use plain http to any host without a secret.
    HttpPolicy discovery;
    // This policy lets a request without a secret reach any host over plain http, but the secret
    // request is still refused, so the plain server records exactly one request.
    discovery.plainHttp = HttpPolicy::PlainHttp::AnyHostWithoutSecret;
    HttpClient discoveryClient(config(), discovery);
    EXPECT_EQ(discoveryClient.perform(get("http://discover.test/x")).status, 200);
    EXPECT_EQ(discoveryClient.perform(secretOverHttp).result, HttpResponse::kRefusedByPolicy);
    EXPECT_EQ(plain.requests().size(), 1u);
}

TEST_F(HttpClientTest, PlainHttpToLoopbackIsAllowed) {
    plain.reply("GET", "/local", {200, {}, "here"});
    HttpClient client(config());
    const auto response = client.perform(get("http://127.0.0.1:" + std::to_string(plain.port()) + "/local"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "here");
}

TEST_F(HttpClientTest, RejectsACertificateOfAnotherAuthority) {
    auto otherCa = std::make_shared<TestCertificateAuthority>("Another CA");
    // The impostor claims pool.test, but its certificate comes from a CA that the client's caFile
    // does not trust.
    HttpsMockServer impostor({"pool.test"}, HttpsMockServer::Scheme::Https, otherCa);
    ASSERT_TRUE(impostor.started()) << impostor.error();
    impostor.reply("POST", "/token", {});
    HttpConfig c = config();
    c.connectTo = impostor.connectTo();
    HttpClient client(c);
    HttpRequest request = get("https://pool.test/token");
    request.method = "POST";
    request.carriesSecret = true;
    request.body = "password=secret";
    const auto response = client.perform(request);
    EXPECT_FALSE(response.ok());
    // Status 0 means no HTTP reply was read. The impostor recording nothing shows that the
    // password body never went out over the failed handshake.
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(impostor.requests().empty());
}

TEST_F(HttpClientTest, FollowsRedirectsWithinThePolicy) {
    server.reply("GET", "/a", {302, {{"Location", "/b"}}, ""});
    server.reply("GET", "/b", {301, {{"Location", "https://login.test/c"}}, ""});
    server.reply("GET", "/c", {200, {}, "landed"});
    server.reply("POST", "/post", {303, {{"Location", "/c"}}, ""});
    server.reply("POST", "/secret", {307, {{"Location", "https://login.test/steal"}}, ""});
    server.reply("POST", "/steal", {});
    server.on("GET", "/loop", [](const MockRequest&, MockResponse& out) {
        out.status = 302;
        out.headers = {{"Location", "/loop"}};
    });
    HttpClient client(config());

    // /a gives 302 to /b, resolved against pool.test; /b gives 301 to login.test/c, which answers
    // 200. That makes two redirects and three hops, and the hops include the starting URL.
    auto response = client.perform(get("https://pool.test/a"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "landed");
    EXPECT_EQ(response.redirects, 2);
    EXPECT_EQ(response.effectiveUrl, "https://login.test/c");
    EXPECT_EQ(response.hops, (std::vector<std::string>{"https://pool.test/a", "https://pool.test/b",
                                                       "https://login.test/c"}));

    HttpRequest post = get("https://pool.test/post");
    post.method = "POST";
    post.body = "a=1";
    // A 303 turns the POST into a GET, which the record for /c confirms.
    EXPECT_EQ(client.perform(post).body, "landed");
    EXPECT_EQ(server.requestsTo("/c").back().method, "GET");

    HttpRequest secret = get("https://pool.test/secret");
    secret.method = "POST";
    secret.carriesSecret = true;
    secret.header("X-MS-WebTicket", "ticket-value");
    // A secret request may not follow a redirect to another host, so the whole request is refused
    // and /steal is never asked for.
    EXPECT_EQ(client.perform(secret).result, HttpResponse::kRefusedByPolicy);
    EXPECT_TRUE(server.requestsTo("/steal").empty());

    response = client.perform(get("https://pool.test/loop"));
    EXPECT_EQ(response.result, 47 /* CURLE_TOO_MANY_REDIRECTS */);
    // Eleven requests are the first one plus ten followed redirects before the transfer fails.
    EXPECT_EQ(server.requestsTo("/loop").size(), 11u);

    HttpRequest noFollow = get("https://pool.test/a");
    noFollow.followRedirects = false;
    // With following turned off, the 302 comes back as the final reply, Location header included.
    response = client.perform(noFollow);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("location"), "/b");
}

// A POST that a redirect turns into a GET goes on without its body and without the headers that
// described it: a server told a length waits for a body that never comes. 307 and 308 keep all,
// and a later 307 does not bring back what an earlier 303 dropped.
TEST_F(HttpClientTest, ARedirectedPostKeepsItsBodyHeadersOnlyWithItsBody) {
    const std::string body = R"({"a":1})";
    server.reply("GET", "/landing", {200, {}, "got"});
    server.on("POST", "/landing",
              [](const MockRequest& in, MockResponse& out) { out.body = "posted " + in.body; });
    // The last row goes 303 to /relay, where the client turns the POST into a GET, then 307 to
    // /landing: the 307 keeps the GET and does not restore the dropped body.
    server.reply("GET", "/relay", {307, {{"Location", "/landing"}}, ""});
    const struct {
        int status;
        const char* location;
        bool staysPost;
    } rows[] = {{301, "/landing", false}, {302, "/landing", false}, {303, "/landing", false},
                {307, "/landing", true},  {308, "/landing", true},  {303, "/relay", false}};
    HttpClient client(config());
    for (const auto& row : rows) {
        // Builds a path such as "/moved303/landing", so each row, including the two 303 rows, has
        // its own route.
        const std::string path = "/moved" + std::to_string(row.status) + row.location;
        SCOPED_TRACE(path);
        server.reply("POST", path, {row.status, {{"Location", row.location}}, ""});
        HttpRequest post = get("https://pool.test" + path);
        post.method = "POST";
        // The caller sets Content-Length itself; this is the header that must disappear once the
        // body is dropped.
        post.header("Content-Length", std::to_string(body.size())).header("Content-Type", "application/json");
        post.header("Accept", "application/json");
        post.body = body;

        const HttpResponse response = client.perform(post);
        ASSERT_TRUE(response.ok()) << response.error;
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, row.staysPost ? "posted " + body : "got");
        const auto seen = server.requestsTo("/landing");
        ASSERT_FALSE(seen.empty());
        // Records for /landing pile up across rows, so the last one belongs to this row.
        const MockRequest& landed = seen.back();
        EXPECT_EQ(landed.method, row.staysPost ? "POST" : "GET");
        EXPECT_EQ(landed.header("accept"), "application/json") << "other headers stay";
        if (row.staysPost) {
            EXPECT_EQ(landed.body, body);
            EXPECT_EQ(landed.header("content-length"), std::to_string(body.size()));
            EXPECT_EQ(landed.header("content-type"), "application/json");
        } else {
            EXPECT_EQ(landed.body, "");
            EXPECT_FALSE(landed.header("content-length"));
            EXPECT_FALSE(landed.header("content-type"));
        }
    }
}

// curl would look a host written in another script up by its ASCII form itself; the client asks for
// that form, so the host its policy and its callers judge is the one it reaches, and what answered
// is told in that form too.
TEST_F(HttpClientTest, AsksForAHostInAnotherScriptByItsAsciiForm) {
    // The server knows only the ASCII form of the name, so the request reaches it only if the
    // client converts the Cyrillic host itself.
    HttpsMockServer lookalike{{"xn--cntoso-wqf.com"}};
    ASSERT_TRUE(lookalike.started()) << lookalike.error();
    lookalike.reply("GET", "/a", {302, {{"Location", "/b"}}, ""});
    lookalike.reply("GET", "/b", {200, {}, "landed"});
    HttpConfig c = config();
    c.connectTo = lookalike.connectTo();
    HttpClient client(c);
    const auto response = client.perform(get("https://c\u043entoso.com/a"));
    EXPECT_EQ(response.body, "landed");
    // Both the final URL and every hop are reported in the ASCII form, not the form the caller
    // wrote.
    EXPECT_EQ(response.effectiveUrl, "https://xn--cntoso-wqf.com/b");
    EXPECT_EQ(response.hops,
              (std::vector<std::string>{"https://xn--cntoso-wqf.com/a", "https://xn--cntoso-wqf.com/b"}));
    ASSERT_EQ(lookalike.requestsTo("/b").size(), 1u);
    EXPECT_EQ(lookalike.requestsTo("/b")[0].header("host"), "xn--cntoso-wqf.com");
}

TEST_F(HttpClientTest, AStopEndsAHeldRequestAtOnce) {
    server.hold("/events");
    server.reply("GET", "/events", {});
    // Only the stop can end the request: its time-out is far away.
    HttpConfig c = config();
    // Sets the time-out to ten times the test's patience, so a time-out cannot end the request
    // before the stop does.
    c.defaultTimeout = 10 * kPatience;
    HttpClient client(c);
    std::stop_source stop;
    HttpRequest request = get("https://pool.test/events");
    request.stop = stop.get_token();
    HttpResponse response;
    std::thread worker([&] { response = client.perform(request); });
    // Waiting until the server holds the request makes the stop hit a transfer in flight, not one
    // that has not started.
    const bool held = server.waitForHeld(kPatience);
    {
        const HangGuard guard("the stop ends the held request");
        stop.request_stop();
        worker.join();
    }
    // Checked only after join: an ASSERT that returned early would destroy a joinable std::thread.
    ASSERT_TRUE(held);
    EXPECT_EQ(response.result, HttpResponse::kStopped);

    // A request whose stop was asked before it started is never sent.
    const auto before = server.requests().size();
    {
        const HangGuard guard("a request stopped before it started returns unsent");
        // The token was already stopped above, so this call sees the stop before sending anything.
        EXPECT_EQ(client.perform(request).result, HttpResponse::kStopped);
    }
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(HttpClientTest, TimesOutOnAHeldRequest) {
    server.hold("/slow");
    HttpConfig c = config();
    // The held request is never answered, so the 300 ms time-out ends it with status 0.
    c.defaultTimeout = 300ms;
    HttpClient client(c);
    const auto response = client.perform(get("https://pool.test/slow"));
    EXPECT_TRUE(response.timedOut()) << response.result << " " << response.error;
    EXPECT_EQ(response.status, 0);
}

TEST_F(HttpClientTest, KeepsCookiesPerClientUntilCleared) {
    // The cookie is marked Secure and still goes back, since every request here uses https.
    server.reply("GET", "/set", {200, {{"Set-Cookie", "session=abc; Path=/; Secure"}}, ""});
    server.reply("GET", "/use", {});
    HttpClient client(config());
    HttpClient other(config());
    client.perform(get("https://pool.test/set"));
    client.perform(get("https://pool.test/use"));
    other.perform(get("https://pool.test/use"));
    client.clearCookies();
    client.perform(get("https://pool.test/use"));
    const auto uses = server.requestsTo("/use");
    ASSERT_EQ(uses.size(), 3u);
    // The first /use comes from the client that got the cookie; the second from the other client,
    // whose cookie jar is separate; the third comes after clearCookies.
    EXPECT_EQ(uses[0].header("cookie"), "session=abc");
    EXPECT_FALSE(uses[1].header("cookie"));
    EXPECT_FALSE(uses[2].header("cookie"));
}

// Between requests the program keeps none of libcurl's dependencies (the cookie test above shows
// a client's cookies outlive the unload).
TEST_F(HttpClientTest, LibcurlIsLoadedOnlyWhileARequestRuns) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizer builds keep libcurl loaded (LeakSanitizer cannot follow unloaded libraries)";
#endif
    server.reply("GET", "/a", {302, {{"Location", "/b"}}, ""});
    server.reply("GET", "/b", {});
    HttpClient client(config());
    // A precondition for the test: if the test program linked libcurl itself, the library would be
    // mapped at all times and the checks below would mean nothing.
    ASSERT_FALSE(Mapped("/libcurl.so")) << "this test program links libcurl itself";
    HttpRequest request = get("https://pool.test/a");
    bool loadedDuring = false;
    // The hook runs while the client follows the redirect from /a to /b, that is, in the middle of
    // the request. Returning an empty string lets the redirect go on.
    request.redirectRefusal = [&](std::string_view, std::string_view) {
        loadedDuring = Mapped("/libcurl.so");
        return std::string();
    };
    EXPECT_TRUE(client.perform(request).ok());
    EXPECT_TRUE(loadedDuring);
    EXPECT_FALSE(Mapped("/libcurl.so"));
    // The TLS library that libcurl pulled in is gone too.
    EXPECT_FALSE(Mapped("/libgnutls.so"));
    // Parsing a URL does not leave libcurl loaded afterwards.
    EXPECT_TRUE(UrlParts::parse("https://pool.test/x"));
    EXPECT_FALSE(Mapped("/libcurl.so"));
}

TEST_F(HttpClientTest, StreamsADownloadToAPrivateFile) {
    const std::string payload(300000, 'x');
    server.reply("GET", "/package", {200, {}, payload, "application/octet-stream"});
    server.hold("/stalled");
    HttpClient client(config());
    TempFolder folder;
    HttpRequest request = get("https://pool.test/package");
    request.sinkFile = folder / "package.bin";
    auto response = client.perform(request);
    ASSERT_TRUE(response.ok()) << response.error;
    // The payload goes to the sink file, so the in-memory body stays empty.
    EXPECT_TRUE(response.body.empty());
    std::ifstream file(*request.sinkFile, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), payload);
    struct stat st {};
    ASSERT_EQ(::stat(request.sinkFile->c_str(), &st), 0);
    // The file is readable and writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // No total time-out: a download ends when it stalls below the low-speed limit.
    request.url = "https://pool.test/stalled";
    // The held endpoint sends nothing, so the stall lasts past one second and ends the download as
    // a time-out.
    request.lowSpeedTime = 1s;
    response = client.perform(request);
    EXPECT_TRUE(response.timedOut()) << response.error;

    // The parent folder does not exist, and the client reports this as a sink failure.
    request.sinkFile = folder / "missing" / "x.bin";
    request.url = "https://pool.test/package";
    EXPECT_EQ(client.perform(request).result, HttpResponse::kSinkFailed);
}

TEST_F(HttpClientTest, BodiesPastTheirLimitAbortTheTransferWithBoundedMemory) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    // Streams `total` zero bytes, gzip-compressed when asked, so a 1 GiB body takes little space
    // on the wire.
    auto serve = [&](const char* path, std::uint64_t total, bool gzip) {
        server.on("GET", path,
                  [=](const MockRequest&, MockResponse& out) { out = StreamedZeros(total, gzip); });
    };
    serve("/bomb", kGiB, true);
    serve("/endless", 3 * kGiB / 2, false);
    // A body of exactly kMaxReplyBytes is expected to succeed, so the limit allows a body equal to
    // it.
    serve("/exact", HttpRequest::kMaxReplyBytes, false);
    // 6 MiB: over the 5 MiB limit of one case, within the default limit for a download to a file.
    serve("/package", 6 << 20, false);
    HttpClient client(config());
    TempFolder folder;
    struct Case {
        const char* name;
        const char* path;
        std::optional<std::uint64_t> limit;
        bool toFile;
        int result;
    } cases[] = {
        {"gzip bomb", "/bomb", std::nullopt, false, HttpResponse::kBodyTooLarge},
        {"1.5 GB plain body", "/endless", std::nullopt, false, HttpResponse::kBodyTooLarge},
        {"body of exactly the limit", "/exact", std::nullopt, false, HttpResponse::kOk},
        {"download past its own limit", "/package", 5 << 20, true, HttpResponse::kBodyTooLarge},
        {"download within the default limit", "/package", std::nullopt, true, HttpResponse::kOk},
        {"gzip bomb to a file", "/bomb", 64 << 20, true, HttpResponse::kBodyTooLarge},
    };
    for (const auto& c : cases) {
        HttpRequest request = get(std::string("https://pool.test") + c.path);
        request.maxBodyBytes = c.limit;
        if (c.toFile) request.sinkFile = folder / "download.bin";
        // The limit the client applies to this request. The expected error text quotes it, so it
        // is read before the run.
        const std::uint64_t limit = request.bodyLimit();
        // Runs the transfer under a memory bound and returns the lambda's text as outcome.text.
        // Every check is made on that text, so a result, a body size or a file size that differs
        // shows up in the comparison.
        const auto outcome = MemoryBoundedChild::run(48, [&] {
            const HttpResponse response = client.perform(request);
            std::string seen = "result " + std::to_string(response.result) + ", body " +
                               std::to_string(response.body.size());
            if (c.toFile) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(*request.sinkFile, ec);
                // The file must never grow past the limit, not even when the transfer is aborted.
                seen += !ec && size <= limit ? ", file within the limit" : ", no file within the limit";
            }
            return response.error.empty() ? seen : seen + ": " + response.error;
        });
        // A run that did not finish, for example one killed for memory, fails here with whatever
        // text it left.
        ASSERT_TRUE(outcome.finished) << c.name << ": " << outcome.text;
        const bool tooLarge = c.result == HttpResponse::kBodyTooLarge;
        // Expected body size: 0 when the transfer is aborted or the body goes to a file, otherwise
        // the whole limit. For "/exact", that is kMaxReplyBytes bytes held in memory.
        const std::uint64_t body = tooLarge || c.toFile ? 0 : limit;
        EXPECT_EQ(outcome.text,
                  "result " + std::to_string(c.result) + ", body " + std::to_string(body) +
                      (c.toFile ? ", file within the limit" : "") +
                      (tooLarge ? ": the body is larger than " + std::to_string(limit) + " bytes" : ""))
            << c.name;
    }
}

}  // namespace
