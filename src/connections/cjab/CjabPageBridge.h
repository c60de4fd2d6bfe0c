#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The two halves of the Cisco Jabber page bridge that need no web engine: what a navigation of the
// hosted page means, and the script text that hands the page its sign-in values.

// A client-status report that asks for an alert: "service-unavailable" or "not-authorized".
struct CjabConnectionErrorReport {
    std::string errorWord;
    bool operator==(const CjabConnectionErrorReport&) const = default;
};

// A presence report: the presence word and, when the report had a ";", the status message.
struct CjabPresenceReport {
    std::string presence;
    std::optional<std::string> message;
    bool operator==(const CjabPresenceReport&) const = default;
};

using CjabPageReport = std::variant<std::monostate, CjabConnectionErrorReport, CjabPresenceReport>;

struct CjabNavigationDecision {
    bool load = false;      // true only for the page itself
    CjabPageReport report;  // what a refused marker navigation reports; monostate for nothing
};

// Decides a navigation of the hosted page. Both texts are encoded URLs (QUrl::toEncoded). Only the
// page's own URL loads (query and fragment aside); anything else is refused and, when it carries
// "jabberclientstatus=" or "jabberpresence=" in any case, decoded into its report.
CjabNavigationDecision decideCjabNavigation(std::string_view pageUrl, std::string_view requested);

// The four sign-in values, as the connection manager holds them.
struct CjabSignInValues {
    std::string userName;
    std::string password;
    std::string domain;
    std::string httpBindingUrl;
};

// "InitializeCredentials("user","password","domain","url")": each value a JSON string literal with
// every character outside printable ASCII, the quote, the backslash and <, > and & escaped, so no
// value can end the literal or the script; plain values give the plain text.
std::string CjabSignInScript(const CjabSignInValues& values);

// A call of the page function `function` (the text of `call`) that evaluates to the text "ok" only
// when the function exists and returned without throwing.
std::string CjabGuardedCall(std::string_view function, std::string_view call);
inline constexpr std::string_view kCjabCallAnswerOk = "ok";
