/*
 * Checks three helpers behind the Cjab page bridge. decideCjabNavigation says whether a requested
 * URL may load in the page view and decodes any status report carried in its query.
 * CjabSignInScript turns the four sign-in values into one InitializeCredentials call.
 * IsCjabBindingUrlAllowed says whether a binding URL may receive the password. Each test is a
 * table fed through one call, with the case name or URL streamed into any failure.
 */
#include <gtest/gtest.h>

#include "connections/cjab/CjabBindingUrl.h"
#include "connections/cjab/CjabPageBridge.h"

namespace {

// The page URL every navigation case is judged against. Only this exact file is expected to load,
// with or without a query or fragment, and the file name must match in case.
constexpr std::string_view kPage = "file:///opt/Sig%20cast/JabberSdk/CiscoJabber_WebAPI.html";
using Error = CjabConnectionErrorReport;
using Presence = CjabPresenceReport;

// One row of the navigation table. An empty report means the URL carries no report.
struct NavigationCase {
    const char* name;
    std::string requested;
    bool load;
    CjabPageReport report;
};

// Loading and decoding are independent: a refused URL can still yield a report, as the foreign
// page carrying a presence marker shows.
TEST(CjabNavigation, DecidesAndDecodesEveryKindOfUrl) {
    // An address that never loads, used only to carry markers in its query, so these cases test
    // decoding alone.
    const std::string marker = "https://signalcast.invalid/jabber?";
    // Markers and values match in any case and come out lower case. %20 becomes a blank while
    // other escapes stay as written. Presence keeps its first two ';' parts. Any connection error
    // other than service-unavailable is reported as not-authorized, and a client status outranks
    // presence when both appear.
    const NavigationCase cases[] = {
        {"the page", std::string(kPage), true, {}},
        {"the page with a marker in its query", std::string(kPage) + "?jabberpresence=dnd;x", true, {}},
        {"the page with a fragment", std::string(kPage) + "#top", true, {}},
        {"another file named like the page", "file:///tmp/evil/CiscoJabber_WebAPI.html", false, {}},
        {"a foreign page carrying the page name",
         "https://evil.example/CiscoJabber_WebAPI.html?jabberpresence=dnd;x", false, Presence{"dnd", "x"}},
        {"the page name in lower case",
         "file:///opt/Sig%20cast/JabberSdk/ciscojabber_webapi.html",
         false,
         {}},
        {"service unavailable in mixed capitals",
         marker + "JabberClientStatus=ConnectionError;Service-Unavailable", false,
         Error{"service-unavailable"}},
        {"not authorized", marker + "jabberclientstatus=connectionerror;not-authorized", false,
         Error{"not-authorized"}},
        {"another connection error", marker + "jabberclientstatus=connectionerror;conflict", false,
         Error{"not-authorized"}},
        {"disconnected", marker + "jabberclientstatus=disconnected", false, {}},
        {"a client status without words", marker + "jabberclientstatus=hello", false, {}},
        {"both markers: client status only",
         marker + "jabberpresence=dnd;x&jabberclientstatus=connectionerror;service-unavailable", false,
         Error{"service-unavailable"}},
        {"presence with blanks and capitals", marker + "JabberPresence=Away;In%20A%20Meeting", false,
         Presence{"away", "in a meeting"}},
        {"presence null message", marker + "jabberpresence=away;null", false, Presence{"away", "null"}},
        {"presence with three parts", marker + "jabberpresence=available;lunch;extra", false,
         Presence{"available", "lunch"}},
        {"presence without message", marker + "jabberpresence=available", false,
         Presence{"available", std::nullopt}},
        {"presence report ends at the next marker", marker + "jabberpresence=dnd;busy&jabberpresence=away;x",
         false, Presence{"dnd", "busy&"}},
        {"other percent sequences stay", marker + "jabberpresence=away;50%25%20off", false,
         Presence{"away", "50%25 off"}},
        {"no marker", "https://example.com/", false, {}},
    };
    for (const auto& c : cases) {
        const CjabNavigationDecision d = decideCjabNavigation(kPage, c.requested);
        EXPECT_EQ(d.load, c.load) << c.name;
        EXPECT_EQ(d.report, c.report) << c.name;
    }
}

// Without a page URL nothing can match it, so even an empty request or a file with the page's name
// is refused.
TEST(CjabNavigation, NoPageUrlLoadsNothing) {
    EXPECT_FALSE(decideCjabNavigation("", "").load);
    EXPECT_FALSE(decideCjabNavigation("", "file:///x/CiscoJabber_WebAPI.html").load);
}

TEST(CjabSignInScript, PlainValuesGiveThePlainTextAndNoValueEscapesItsLiteral) {
    // Plain values come out as double-quoted literals in the order given: domain-free user,
    // password, domain, binding URL.
    EXPECT_EQ(CjabSignInScript({"alice", "s3cret", "corp.test", "https://xmpp.corp.test/http-bind"}),
              R"(InitializeCredentials("alice","s3cret","corp.test","https://xmpp.corp.test/http-bind"))");
    // Each value goes in as the second argument; literal is the exact quoted text expected in its
    // place.
    struct Case {
        const char* name;
        std::string value;
        std::string literal;
    };
    const Case cases[] = {
        {"quote", R"(a"); alert(1); (")", R"("a\"); alert(1); (\"")"},
        {"backslash", R"(a\)", R"("a\\")"},
        {"line break", "a\nb\r\tc", R"("a\nb\r\tc")"},
        {"script end", "</script><b>&", R"("\u003c/script\u003e\u003cb\u003e\u0026")"},
        {"line separator", "a\xE2\x80\xA8z", R"("a\u2028z")"},
        {"accented and astral", "\xC3\xA9\xF0\x9F\x98\x80", R"("\u00e9\ud83d\ude00")"},
        {"control and invalid bytes", std::string("\x01\xFF", 2), R"("\u0001\ufffd")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CjabSignInScript({"u", c.value, "d", "x"}),
                  "InitializeCredentials(\"u\"," + c.literal + ",\"d\",\"x\")")
            << c.name;
    }
}

// https to any host is allowed, and http only to a loopback host: 127.x.x.x, localhost or [::1].
// Any other scheme, or a URL without a host, is refused.
TEST(CjabBindingUrl, PasswordGoesOnlyOverHttpsOrToThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://xmpp.corp.test/http-bind", true},
        {"HTTPS://XMPP.CORP.TEST/", true},
        {"http://127.0.0.1:5280/http-bind", true},
        {"http://127.1.2.3/http-bind", true},
        {"http://localhost:5280/http-bind", true},
        {"http://[::1]:5280/http-bind", true},
        {"http://xmpp.corp.test/http-bind", false},
        {"http://localhost.evil.example/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://localhost@evil.example/", false},
        {"http://evil.example\\@localhost/", false},
        {"ftp://127.0.0.1/", false},
        {"https://", false},
        {"xmpp.corp.test", false},
        // Read as the page reads them: a backslash ends the host, so these go to evil.example.
        {"http://evil.example\\@localhost/", false},
        {"http://evil.example\\\\@127.0.0.1/", false},
        // The host is the part after the last "@"; %-escapes and short IPv4 forms are decoded.
        {"http://evil.example:@localhost/", true},
        {"http://localhost:80@evil.example/", false},
        {"http://localhost%2eevil.example/", false},
        {"http://127.1:5280/http-bind", true},
        // Blanks, tabs and line breaks that the page would drop or trim are refused.
        {" http://localhost/", false},
        {"http://local\thost/", false},
        {"http://evil.example\n@localhost/", false},
        {"https://", false},
        {"https:///", false},
    };
    // Each URL is streamed into the failure so the refused or allowed case is named.
    for (const auto& [url, allowed] : cases) EXPECT_EQ(IsCjabBindingUrlAllowed(url), allowed) << url;
}

}  // namespace
