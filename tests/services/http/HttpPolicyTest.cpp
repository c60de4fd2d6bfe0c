#include <gtest/gtest.h>

#include "services/http/FormEncoding.h"
#include "services/http/HttpPolicy.h"
#include "services/http/RegistrableDomain.h"
#include "services/http/UrlParts.h"

namespace {

struct PolicyCase {
    const char* url;
    bool secret;
    HttpPolicy::PlainHttp plain;
    bool allowed;
};

TEST(HttpPolicy, DecidesWhichUrlsMayBeRequested) {
    using P = HttpPolicy::PlainHttp;
    const PolicyCase cases[] = {
        {"https://login.test/x", true, P::LoopbackOnly, true},
        {"HTTPS://LOGIN.TEST:8443/x", true, P::LoopbackOnly, true},
        {"http://127.0.0.1:8080/x", false, P::LoopbackOnly, true},
        {"http://127.200.3.4/x", false, P::LoopbackOnly, true},
        {"http://[::1]:99/x", false, P::LoopbackOnly, true},
        {"http://LocalHost/x", false, P::LoopbackOnly, true},
        {"http://login.test/x", false, P::LoopbackOnly, false},
        {"http://128.0.0.1/x", false, P::LoopbackOnly, false},
        {"http://localhost.evil.test/x", false, P::LoopbackOnly, false},
        {"http://login.test/x", false, P::AnyHostWithoutSecret, true},
        // A secret never goes over plain http, not even to loopback, unless the policy allows it there.
        {"http://127.0.0.1/x", true, P::LoopbackOnly, false},
        {"http://login.test/x", true, P::AnyHostWithoutSecret, false},
        {"ftp://login.test/x", false, P::AnyHostWithoutSecret, false},
        {"file:///etc/passwd", false, P::AnyHostWithoutSecret, false},
        {"/relative/path", false, P::AnyHostWithoutSecret, false},
        {"login.test/x", false, P::AnyHostWithoutSecret, false},
        {"", false, P::AnyHostWithoutSecret, false},
    };
    for (const auto& c : cases) {
        HttpPolicy policy;
        policy.plainHttp = c.plain;
        EXPECT_EQ(policy.refusal(c.url, c.secret).empty(), c.allowed) << c.url << " secret=" << c.secret;
    }
    // A local stand-in may receive secrets over http; no other http host may.
    HttpPolicy local;
    local.secretsToLoopbackHttp = true;
    EXPECT_TRUE(local.refusal("http://127.0.0.1:8080/x", true).empty());
    EXPECT_FALSE(local.refusal("http://login.test/x", true).empty());
    EXPECT_FALSE(local.redirectRefusal("http://127.0.0.1:8080/x", "https://login.test/x", true).empty());
}

TEST(HttpPolicy, SecretRedirectsStayOnTheSameHttpsHost) {
    const struct {
        const char* to;
        bool secret;
        bool allowed;
    } cases[] = {
        {"https://pool.test/other", true, true},       {"https://POOL.test:443/other", true, true},
        {"https://pool.test:8443/other", true, false}, {"https://evil.test/other", true, false},
        {"http://pool.test/other", true, false},       {"https://evil.test/other", false, true},
        {"http://evil.test/other", false, false},
    };
    HttpPolicy policy;
    for (const auto& c : cases)
        EXPECT_EQ(policy.redirectRefusal("https://pool.test/start", c.to, c.secret).empty(), c.allowed)
            << c.to << " secret=" << c.secret;
}

// Hosts are compared in the ASCII (IDNA) form that name resolution and the certificate check use,
// so a look-alike written with letters of another script ("contoso.com" with a Cyrillic o) is told
// apart from the name it imitates. A name that is not UTF-8 has no such form.
TEST(UrlParts, GivesHostsInTheirAsciiForm) {
    const struct {
        const char* url;
        std::optional<std::string> host;
    } cases[] = {
        {"https://c\u043entoso.com/x", "xn--cntoso-wqf.com"},
        {"https://C\u041ENTOSO.com/", "xn--cntoso-wqf.com"},
        {"https://c%D0%BEntoso.com/", "xn--cntoso-wqf.com"},
        {"https://xn--cntoso-wqf.com/", "xn--cntoso-wqf.com"},
        {"https://WebPool.Corp.test./a", "webpool.corp.test."},
        {"https://b\u00fccher.example:8443/", "xn--bcher-kva.example"},
        {"https://\xff\xfe.com/", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = UrlParts::parse(c.url);
        EXPECT_EQ(parts ? std::optional<std::string>(parts->host) : std::nullopt, c.host) << c.url;
    }
    EXPECT_EQ(registrableDomain("www.c\u043entoso.com"), "xn--cntoso-wqf.com");
    EXPECT_EQ(registrableDomain("lync.B\u00fcCHER.co.uk"), "xn--bcher-kva.co.uk");
    // The same host in either form; a look-alike is another host.
    HttpPolicy policy;
    EXPECT_EQ(policy.redirectRefusal("https://c\u043entoso.com/a", "https://xn--cntoso-wqf.com/b", true), "");
    EXPECT_NE(policy.redirectRefusal("https://c\u043entoso.com/a", "https://contoso.com/b", true), "");
}

TEST(FormEncoding, KeepsEveryByteOfAValue) {
    EXPECT_EQ(percentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percentEncode("&=+% /?#@"), "%26%3D%2B%25%20%2F%3F%23%40");
    EXPECT_EQ(percentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(formEncode({{"grant_type", "password"}, {"pass word", "p&=+%"}}),
              "grant_type=password&pass%20word=p%26%3D%2B%25");
    EXPECT_EQ(formEncode({}), "");
}

}  // namespace
