/*
 * Decides what a navigation of the hosted page means and builds script text, all without a web
 * engine. A navigation either loads, when it is the page's own URL, or is refused. A refused URL
 * is lowercased and searched for the client-status marker first, then the presence marker, and the
 * text after that marker becomes a report variant. The sign-in script quotes each value through
 * appendLiteral, which decodes UTF-8 and escapes whatever could end the literal or the script.
 */
#include "connections/cjab/CjabPageBridge.h"

#include <cstdint>
#include <cstdio>

#include "core/Utf8.h"

namespace {

constexpr std::string_view kClientStatusMarker = "jabberclientstatus=";
constexpr std::string_view kPresenceMarker = "jabberpresence=";

// Folds only ASCII letters; bytes from 0x80 up pass unchanged, so UTF-8 sequences survive the
// folding.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The URL without its query and fragment.
std::string_view withoutQuery(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

// The text after the first marker, up to its next occurrence or the end.
std::string_view reportText(std::string_view url, std::string_view marker) {
    // Callers check contains() first, so find never yields npos here. For
    // "x?jabberpresence=available" the text starts after "=" and gives "available".
    const std::size_t start = url.find(marker) + marker.size();
    const std::size_t end = url.find(marker, start);
    return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The text is already lowercased, so "ConnectionError" or "Service-Unavailable" in any case match.
CjabPageReport clientStatusReport(std::string_view text) {
    if (contains(text, "connectionerror")) {
        // Every connection error but an unreachable service counts as a refused sign-in.
        if (contains(text, "service-unavailable")) return CjabConnectionErrorReport{"service-unavailable"};
        return CjabConnectionErrorReport{"not-authorized"};
    }
    return std::monostate{};  // "disconnected" and anything else change nothing
}

CjabPageReport presenceReport(std::string_view text) {
    const std::size_t first = text.find(';');
    CjabPresenceReport report{std::string(text.substr(0, first)), std::nullopt};
    if (first == std::string_view::npos) return report;
    // The message runs to the next ";" or the end. For "available;in%20a%20call;x" the presence is
    // "available" and the message "in a call". A message of "null" is kept as it is, without the
    // "%20" replacement.
    std::string message(text.substr(first + 1, text.find(';', first + 1) - first - 1));
    if (message != "null")
        for (std::size_t at = message.find("%20"); at != std::string::npos; at = message.find("%20", at + 1))
            message.replace(at, 3, " ");
    report.message = std::move(message);
    return report;
}

void appendEscaped(std::string& out, std::uint32_t unit) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

// Reads one UTF-8 sequence at text[i]; an invalid one yields U+FFFD and one byte.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const Utf8CodePoint c = DecodeUtf8At(text, i);
    i += c.length;
    return c.value;
}

void appendLiteral(std::string& out, std::string_view value) {
    out += '"';
    for (std::size_t i = 0; i < value.size();) {
        const std::uint32_t cp = nextCodePoint(value, i);
        switch (cp) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '<':
            case '>':
            case '&':
                appendEscaped(out, cp);
                continue;
            default:
                break;
        }
        if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            appendEscaped(out, cp);
        } else {
            const std::uint32_t v = cp - 0x10000;
            appendEscaped(out, 0xD800 + (v >> 10));
            appendEscaped(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
}

}  // namespace

CjabNavigationDecision decideCjabNavigation(std::string_view pageUrl, std::string_view requested) {
    CjabNavigationDecision decision;
    if (!pageUrl.empty() && withoutQuery(requested) == withoutQuery(pageUrl)) {
        decision.load = true;
        return decision;
    }
    // Lowered once, so both markers match in any case; the report is cut from this lowered copy,
    // so presence words and messages arrive in lower case.
    const std::string text = lowered(requested);
    if (contains(text, kClientStatusMarker)) {
        decision.report = clientStatusReport(reportText(text, kClientStatusMarker));
    } else if (contains(text, kPresenceMarker)) {
        decision.report = presenceReport(reportText(text, kPresenceMarker));
    }
    return decision;
}

std::string CjabSignInScript(const CjabSignInValues& values) {
    std::string script = "InitializeCredentials(";
    appendLiteral(script, values.userName);
    script += ',';
    appendLiteral(script, values.password);
    script += ',';
    appendLiteral(script, values.domain);
    script += ',';
    appendLiteral(script, values.httpBindingUrl);
    script += ')';
    return script;
}

// The result is an immediately run function that evaluates to "missing", "failed" or
// kCjabCallAnswerOk; only the last one counts as success for CjabPageScripts.
std::string CjabGuardedCall(std::string_view function, std::string_view call) {
    std::string fn(function);
    return "(function () { try { if (typeof " + fn + " !== \"function\") return \"missing\"; " +
           std::string(call) + "; return \"" + std::string(kCjabCallAnswerOk) +
           "\"; } catch (e) { return \"failed\"; } })()";
}
