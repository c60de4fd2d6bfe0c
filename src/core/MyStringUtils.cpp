/*
 * Implements the stateless JSON and text helpers. The trimming, line-splitting and ellipsis
 * functions walk the text one code point at a time through decodeAt, and treat an invalid sequence
 * as ordinary content of its decoded length. JSON output passes a non-recursive depth check before
 * dump, and parsing uses ParseBoundedJson with the same kMaxNesting. The file helpers store a text
 * as a one-element XML property-list array written atomically, and read back the last element of
 * such an array through PropertyList with a byte cap.
 */
#include "core/MyStringUtils.h"

#include <plist/plist.h>

#include <algorithm>
#include <memory>

#include "core/AtomicFile.h"
#include "core/BoundedJson.h"
#include "core/PropertyList.h"
#include "core/Utf8.h"

namespace {

using CodePoint = Utf8CodePoint;

CodePoint decodeAt(std::string_view s, std::size_t pos) { return DecodeUtf8At(s, pos); }

// Code points above U+FFFF take a surrogate pair in UTF-16, so U+1F600 counts 2 and U+00E9 counts
// 1.
std::size_t utf16Units(const CodePoint& c) { return c.value >= 0x10000 ? 2 : 1; }

// Tab and the space separators (Unicode general category Zs).
bool isWhitespace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Covers 0x0A to 0x0D (line feed, vertical tab, form feed, carriage return), next line, and the
// line and paragraph separators; a CR LF pair is two breaks here.
bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isWhitespaceOrLineBreak(char32_t c) { return isWhitespace(c) || isLineBreak(c); }

template <class InSet>
std::string trimEnds(std::string_view s, InSet inSet) {
    // first starts past the end and end at zero, so an empty text, or one made only of set
    // members, leaves first >= end and gives the empty text.
    std::size_t first = s.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const CodePoint c = decodeAt(s, pos);
        // An invalid sequence is never trimmed; it counts as content.
        if (!(c.valid && inSet(c.value))) {
            // first keeps the earliest kept code point and end moves past each later one, so
            // trailing set members fall outside; "  ab " gives first 2, end 4, and "ab".
            first = std::min(first, pos);
            end = pos + c.length;
        }
        pos += c.length;
    }
    if (first >= end) return {};
    return std::string(s.substr(first, end - first));
}

// Invalid sequences become U+FFFD so the text can stand in an XML document.
std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const CodePoint c = decodeAt(s, pos);
        if (c.valid) {
            out.append(s.substr(pos, c.length));
        } else {
            // One replacement per invalid sequence, of the length the decoder reported.
            out += "\xEF\xBF\xBD";
        }
        pos += c.length;
    }
    return out;
}

// Deleter that frees a libplist node held in a PlistPtr with plist_free, including on the early
// return in saveStrToFile.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// A property-list file larger than this is not one this code wrote; it is not read.
constexpr std::uintmax_t kMaxPlistFileBytes = 16u * 1024u * 1024u;

}  // namespace

bool MyStringUtils::isNullString(const OptValue& value) { return !value || value->is_null(); }

bool MyStringUtils::isValidInstance(const OptValue& value) { return !isNullString(value); }

bool MyStringUtils::kindofClass(const OptValue& value, Text className) {
    if (!value || !className || className->empty()) return false;
    const std::string_view name = *className;
    // Checked before the type switch, so any present value, even a discarded one, is a "Value";
    // every other name matches one JSON type, and the three number types share "Number".
    if (name == "Value") return true;
    switch (value->type()) {
        case Value::value_t::null:
            return name == "Null";
        case Value::value_t::string:
            return name == "Text";
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return name == "Number";
        case Value::value_t::boolean:
            return name == "Boolean";
        case Value::value_t::array:
            return name == "Array";
        case Value::value_t::object:
            return name == "Dictionary";
        case Value::value_t::binary:
            return name == "Bytes";
        case Value::value_t::discarded:
            return false;
    }
    return false;
}

namespace {

// Whether the value nests arrays and objects deeper than the limit; walks without recursion.
bool nestsDeeperThan(const MyStringUtils::Value& value, std::size_t limit) {
    // The root is depth 1 and only arrays and objects are checked, so with limit 64 a chain of 64
    // nested arrays passes and 65 fails; the explicit stack keeps a deep value from exhausting the
    // call stack.
    std::vector<std::pair<const MyStringUtils::Value*, std::size_t>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [v, depth] = open.back();
        open.pop_back();
        if (!v->is_structured()) continue;
        if (depth > limit) return true;
        for (const auto& child : *v) open.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace

std::optional<MyStringUtils::Bytes> MyStringUtils::toJSONData(const OptValue& value) {
    // The depth check comes before dump because dump recurses into nested values.
    if (!value || value->is_discarded() || nestsDeeperThan(*value, kMaxNesting)) return std::nullopt;
    std::string out = value->dump(2, ' ', false, Value::error_handler_t::replace);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> MyStringUtils::toJSONString(const OptValue& value) { return toJSONData(value); }

// Text is parsed directly; a failed or refused parse comes back as a discarded value and becomes
// absent.
MyStringUtils::OptValue MyStringUtils::toArrayOrNSDictionaryWithData(std::optional<std::string_view> data) {
    if (!data) return std::nullopt;
    Value parsed = ParseBoundedJson(*data, {kMaxNesting});
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

MyStringUtils::OptValue MyStringUtils::toArrayOrNSDictionary(const OptValue& text) {
    if (isNullString(text)) return std::nullopt;
    // A present value that is not a JSON string, a number for example, gives absent here instead
    // of being reparsed.
    const auto bytes = stringToNSData(text);
    if (!bytes) return std::nullopt;
    return toArrayOrNSDictionaryWithData(*bytes);
}

std::optional<MyStringUtils::Bytes> MyStringUtils::stringToNSData(const OptValue& text) {
    if (isNullString(text)) return std::nullopt;
    // get_ptr yields null for any other type, so a wrong type gives absent without an exception.
    const auto* s = text->get_ptr<const std::string*>();
    if (!s) return std::nullopt;
    return *s;
}

std::optional<std::string> MyStringUtils::trimRLSpace(Text text) {
    if (!text) return std::nullopt;
    return trimEnds(*text, isWhitespace);
}

std::optional<std::string> MyStringUtils::trimAllSpaceAndNewLine(Text text) {
    if (!text) return std::nullopt;
    return trimEnds(*text, isWhitespaceOrLineBreak);
}

std::optional<std::string> MyStringUtils::trimAllSpace(Text text) {
    if (!text) return std::nullopt;
    const std::string trimmed = trimEnds(*text, isWhitespace);
    const std::string_view s = trimmed;
    std::string result;
    std::size_t pos = 0;
    // Each pass skips a run of whitespace and line breaks, then copies up to the next U+0020; a
    // tab or line break that does not follow a space stays, so "a  b\n c" gives "ab\nc".
    for (;;) {
        while (pos < s.size()) {
            const CodePoint c = decodeAt(s, pos);
            if (!(c.valid && isWhitespaceOrLineBreak(c.value))) break;
            pos += c.length;
        }
        if (pos >= s.size()) break;
        const std::size_t space = s.find(' ', pos);
        result.append(s.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos));
        if (space == std::string_view::npos) break;
        pos = space;
    }
    return result;
}

void MyStringUtils::saveStrToFile(Text text, Text path) {
    if (!text || !path || path->empty()) return;
    PlistPtr root(plist_new_array());
    // The array holds exactly one element, the text; readStrFromFile reads its last element.
    plist_array_append_item(static_cast<plist_t>(root.get()), plist_new_string(validUtf8(*text).c_str()));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    // Without XML nothing is written, so an existing file stays as it was.
    if (!xml) return;
    const std::string document(xml, length);
    // The buffer belongs to libplist and is released with its own free function once copied.
    plist_to_xml_free(xml);
    (void)writeFileAtomically(std::string(*path), document);
}

std::optional<std::string> MyStringUtils::readStrFromFile(Text path) {
    if (!path) return std::nullopt;
    std::string result;
    if (path->empty()) return result;
    // The byte cap applies while the file is read, so an oversized file is refused before parsing.
    const auto list = PropertyList::readFile(std::string(*path), kMaxPlistFileBytes);
    if (!list || plist_get_node_type(list->root()) != PLIST_ARRAY) return result;
    const std::uint32_t count = plist_array_get_size(list->root());
    // A file holding several texts yields the last; a last element that is not a text yields the
    // empty text through value_or.
    if (count > 0) result = PropertyList::text(plist_array_get_item(list->root(), count - 1)).value_or("");
    return result;
}

std::optional<std::vector<std::string>> MyStringUtils::getLines(Text text) {
    if (!text) return std::nullopt;
    const std::string_view s = *text;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const CodePoint c = decodeAt(s, pos);
        // Each break character ends a line on its own, so "a\r\nb" gives "a", "" and "b", and a
        // trailing break leaves an empty last line.
        if (c.valid && isLineBreak(c.value)) {
            lines.emplace_back(s.substr(start, pos - start));
            start = pos + c.length;
        }
        pos += c.length;
    }
    // The remainder is always added, so an empty text gives one empty line.
    lines.emplace_back(s.substr(start));
    return lines;
}

std::optional<std::string> MyStringUtils::formatByEllipsis(Text text, std::int32_t width) {
    if (!text) return std::nullopt;
    const std::string_view s = *text;
    // Zero and negative widths become 3 as well, so keep below is never negative.
    const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(width, 3));
    std::size_t units = 0;
    // Counting stops once it passes the limit, so a long text is not scanned to its end.
    for (std::size_t pos = 0; pos < s.size() && units <= limit;) {
        const CodePoint c = decodeAt(s, pos);
        units += utf16Units(c);
        pos += c.length;
    }
    if (units <= limit) return std::string(s);
    const std::size_t keep = limit - 3;
    std::size_t kept = 0;
    std::size_t end = 0;
    while (end < s.size()) {
        const CodePoint c = decodeAt(s, end);
        // With width 5, "a😀bcde" keeps 2 units: "a" fits, the emoji would make 3, so the result is
        // "a..." one unit short.
        if (kept + utf16Units(c) > keep) break;
        kept += utf16Units(c);
        end += c.length;
    }
    return std::string(s.substr(0, end)) + "...";
}
