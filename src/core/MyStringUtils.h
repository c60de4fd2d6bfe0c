#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// JSON and plain-text helpers. Class-level operations only, no state, callable from any thread.
//
// Values are JSON values: an absent value is nullopt, the null object is a JSON null. Texts are
// UTF-8; "absent" (nullopt) differs from the empty text. Text lengths are counted in UTF-16 code
// units. Nothing here throws, logs or reports: a failure gives an absent result.
class MyStringUtils {
public:
    using Value = nlohmann::json;
    using OptValue = std::optional<Value>;
    using Text = std::optional<std::string_view>;
    // A byte buffer; std::string serves as one.
    using Bytes = std::string;

    // False for an absent value and for the null object.
    static bool isValidInstance(const OptValue& value);
    // True when value is of the named kind or of a kind derived from it. Kind names: "Value" (every
    // value), and below it "Null", "Text", "Number", "Boolean", "Array", "Dictionary", "Bytes".
    // False for an absent value and for an absent, empty or unknown name.
    static bool kindofClass(const OptValue& value, Text className);

    // Arrays and objects nested deeper than this are refused (writing them would recurse too deep);
    // the settings loader keeps no deeper entry either.
    static constexpr std::size_t kMaxNesting = 64;

    // The value as pretty-printed UTF-8 JSON; absent for an absent value and for a value nested
    // deeper than kMaxNesting. Invalid UTF-8 inside texts is written as U+FFFD.
    static std::optional<Bytes> toJSONData(const OptValue& value);
    // The same JSON as text.
    static std::optional<std::string> toJSONString(const OptValue& value);

    // Parses UTF-8 JSON of any top-level kind; absent for absent bytes and for anything that is
    // not exactly one JSON value (empty, blank, truncated, invalid UTF-8, nested too deep, more
    // values than DocumentLimits allows).
    static OptValue toArrayOrNSDictionaryWithData(std::optional<std::string_view> data);
    // Parses a JSON text; absent for a null text and for a value that is not a text.
    static OptValue toArrayOrNSDictionary(const OptValue& text);

    // The text's UTF-8 bytes; absent for a null text or a value that is not a text.
    static std::optional<Bytes> stringToNSData(const OptValue& text);

    // Removes every U+0020 space, and every run of whitespace and line breaks that follows a space
    // or opens the text, after trimming both ends as trimRLSpace does.
    static std::optional<std::string> trimAllSpace(Text text);
    // Removes whitespace (tab and the Unicode space separators) at both ends; keeps line breaks.
    static std::optional<std::string> trimRLSpace(Text text);
    // Removes whitespace and line breaks at both ends.
    static std::optional<std::string> trimAllSpaceAndNewLine(Text text);

    // Stores text as the only element of an XML property-list array at path. The target is
    // replaced atomically (temporary file, flush to disk, rename). Does nothing for an absent text
    // or an absent or empty path; a failure is silent.
    static void saveStrToFile(Text text, Text path);
    // The last element of the property-list array at path; the empty text when there is nothing
    // to read (empty path, no file, not a property list with an array root, empty array, a last
    // element that is not a text). Absent for an absent path.
    static std::optional<std::string> readStrFromFile(Text path);

    // True for an absent value and for the null object; the empty text is not null.
    static bool isNullString(const OptValue& value);

    // Cuts the text at every line-break character (each one on its own); absent for absent text.
    static std::optional<std::vector<std::string>> getLines(Text text);

    // A text longer than width UTF-16 units becomes its first width - 3 units and "...". A width
    // below 3 counts as 3. A surrogate pair is never split: the character goes whole, leaving the
    // result one unit short.
    static std::optional<std::string> formatByEllipsis(Text text, std::int32_t width);
};
