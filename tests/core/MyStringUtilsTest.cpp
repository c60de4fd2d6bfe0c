/*
 * Checks MyStringUtils, a set of static helpers over optional nlohmann::json values and texts. The
 * helpers cover JSON reading and writing with a nesting limit, null and kind tests, three trims,
 * line splitting, ellipsis shortening measured in UTF-16 units, and saving and reading one text as
 * an XML property-list file. Most helpers answer absent input with an absent result. Each test
 * drives its helper through a table of cases. The file tests run inside a TempFolder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/MyStringUtils.h"
#include "support/TempFolder.h"

namespace {

using U = MyStringUtils;
using Value = MyStringUtils::Value;

// The file is read in binary mode so that the bytes come back exactly as written.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Absent input, a null object, blank text, a truncated object, trailing text, invalid UTF-8,
// single quotes and a non-text value all give absent.
TEST(JsonReading, TextsThatAreNotOneJsonValueGiveAbsent) {
    const U::OptValue absentInputs[] = {
        std::nullopt,
        Value(nullptr),
        Value(""),
        Value("   "),
        Value("\n\t "),
        Value(R"({"data": {"PresenceStatus": "Away")"),  // broken off mid-object
        Value("[1, 2] trailing"),
        Value("\"\xFF\xFE\""),  // invalid UTF-8 inside a string
        Value("{'single': 1}"),
        Value(42),  // not a text at all
    };
    for (const auto& in : absentInputs) {
        EXPECT_EQ(U::toArrayOrNSDictionary(in), std::nullopt)
            << (in ? in->dump(-1, ' ', false, Value::error_handler_t::replace) : "<absent>");
    }
    EXPECT_EQ(U::toArrayOrNSDictionaryWithData(std::nullopt), std::nullopt);
    // The string_view form also treats empty text as absent.
    EXPECT_EQ(U::toArrayOrNSDictionaryWithData(std::string_view("")), std::nullopt);
}

TEST(JsonReading, AcceptsAnyTopLevelValue) {
    const auto dict = U::toArrayOrNSDictionary(R"({"commandId": 3, "data": {"PresenceStatus": "Busy"}})");
    ASSERT_TRUE(dict && dict->is_object());
    EXPECT_EQ((*dict)["data"]["PresenceStatus"], "Busy");

    const auto number = U::toArrayOrNSDictionary("42");
    ASSERT_TRUE(number);
    EXPECT_EQ(*number, 42);

    // "null" is the null object, which is a value and not absent.
    const auto null = U::toArrayOrNSDictionary("null");
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->is_null());
    EXPECT_TRUE(U::isNullString(null));

    EXPECT_EQ(U::toArrayOrNSDictionary("\"caf\xC3\xA9\""), Value("caf\xC3\xA9"));
    // Surrounding whitespace is accepted, and the result equals the same array parsed directly.
    EXPECT_EQ(U::toArrayOrNSDictionary(" [true, null] "), Value::parse("[true,null]"));
}

TEST(JsonWriting, PrettyPrintsAndRoundTrips) {
    EXPECT_EQ(U::toJSONData(std::nullopt), std::nullopt);
    EXPECT_EQ(U::toJSONString(std::nullopt), std::nullopt);
    // An empty array is written as "[]" with no line break.
    EXPECT_EQ(U::toJSONData(Value::array()), "[]");

    const Value record = {{"name", "Ana"}, {"list", {1, 2.5, nullptr, false}}, {"nested", {{"k", "v"}}}};
    const auto text = U::toJSONString(record);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\n"), std::string::npos) << "one member per line";
    EXPECT_EQ(U::toArrayOrNSDictionary(*text), record);
}

TEST(JsonWriting, InvalidUtf8InATextNeverStopsTheWriter) {
    const Value bad = {{"name", std::string("ab\xFF\xC3")}};
    const auto text = U::toJSONString(bad);
    ASSERT_TRUE(text);
    const auto back = U::toArrayOrNSDictionary(*text);
    ASSERT_TRUE(back);
    // Both the stray \xFF and the cut-off \xC3 become one U+FFFD each, written as EF BF BD.
    EXPECT_EQ((*back)["name"], "ab\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(JsonNesting, TooDeepIsRefusedBothWays) {
    // nested(n) gives n '[' followed by n ']', so nested(2) is "[[]]".
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string atLimit = nested(U::kMaxNesting);
    const auto value = U::toArrayOrNSDictionaryWithData(atLimit);
    ASSERT_TRUE(value.has_value());
    // Exactly kMaxNesting levels are accepted for reading and writing alike, while one more level
    // is refused.
    EXPECT_TRUE(U::toJSONData(value).has_value());
    EXPECT_FALSE(U::toArrayOrNSDictionaryWithData(nested(U::kMaxNesting + 1)).has_value());
    EXPECT_FALSE(U::toArrayOrNSDictionaryWithData(nested(200000)).has_value());
    EXPECT_TRUE(U::toArrayOrNSDictionaryWithData(R"(["[[[[", {"k": "]]]{{{"}])").has_value())
        << "brackets inside texts do not count";

    // A value built in memory 200,000 deep is refused, not written by recursion.
    MyStringUtils::OptValue deep(std::in_place, Value::array());  // built in place: a copy would recurse
    Value* inner = &*deep;
    // The chain is built through a pointer, with each new array placed inside the previous one.
    for (int i = 0; i < 200000; ++i) {
        inner->push_back(Value::array());
        inner = &inner->back();
    }
    // Both writers refuse the over-deep value.
    EXPECT_FALSE(U::toJSONData(deep).has_value());
    EXPECT_FALSE(U::toJSONString(deep).has_value());
}

TEST(NullAndKindTests, NullObjectIsNullButEmptyTextIsNot) {
    EXPECT_TRUE(U::isNullString(std::nullopt));
    EXPECT_TRUE(U::isNullString(Value(nullptr)));
    EXPECT_FALSE(U::isNullString(Value("")));
    // isValidInstance is false for both absent input and the null object, but true for empty text
    // and zero.
    EXPECT_FALSE(U::isValidInstance(Value(nullptr)));
    EXPECT_FALSE(U::isValidInstance(std::nullopt));
    EXPECT_TRUE(U::isValidInstance(Value("")));
    EXPECT_TRUE(U::isValidInstance(Value(0)));

    const struct {
        U::OptValue value;
        std::optional<std::string_view> name;
        bool expected;
    } cases[] = {
        {Value("x"), "Text", true},        {Value("x"), "Value", true},
        {Value("x"), "Number", false},     {Value(1.5), "Number", true},
        {Value(true), "Boolean", true},    {Value(true), "Number", false},
        {Value::array(), "Array", true},   {Value::object(), "Dictionary", true},
        {Value(nullptr), "Null", true},    {Value("x"), "", false},
        {Value("x"), std::nullopt, false}, {Value("x"), "NoSuchKind", false},
        {std::nullopt, "Value", false},
    };
    // "Value" matches any present value, and "Number" does not match a bool. An empty, absent or
    // unknown kind name, or an absent value, gives false.
    for (const auto& c : cases) {
        EXPECT_EQ(U::kindofClass(c.value, c.name), c.expected) << (c.name ? *c.name : "<absent>");
    }
}

TEST(TextBytes, EmptyTextGivesEmptyBytes) {
    EXPECT_EQ(U::stringToNSData(Value("")), "");
    // The bytes of the text come back unchanged. A null object gives absent, just as absent input
    // does.
    EXPECT_EQ(U::stringToNSData(Value("\xC3\xA9")), "\xC3\xA9");
    EXPECT_EQ(U::stringToNSData(std::nullopt), std::nullopt);
    EXPECT_EQ(U::stringToNSData(Value(nullptr)), std::nullopt);
}

// trimAllSpace also removes spaces inside the text. trimRLSpace trims only the two ends and leaves
// line breaks. trimAllSpaceAndNewLine also trims only the ends, but line breaks and kLineSep count
// there, so "x y\n z" stays whole.
TEST(Trimming, RemovesExactlyItsCharacterSets) {
    const char* kNbsp = "\xC2\xA0";
    const char* kIdeographic = "\xE3\x80\x80";
    const char* kLineSep = "\xE2\x80\xA8";
    const struct {
        std::string in;
        std::string allSpace;
        std::string rl;
        std::string allAndNewLine;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"  one   two  three ", "onetwothree", "one   two  three", "one   two  three"},
        // A tab right after a space goes; one right before a space stays.
        {"a \tb", "ab", "a \tb", "a \tb"},
        {"a\t b", "a\tb", "a\t b", "a\t b"},
        // Line breaks are not whitespace for the RL trim, but are for the other set.
        // A run of whitespace and line breaks that opens the text or follows a space goes whole.
        {"\n word \n", "word", "\n word \n", "word"},
        {"x\n", "x\n", "x\n", "x"},
        {std::string(kNbsp) + "x" + kIdeographic, "x", "x", "x"},
        {std::string(kLineSep) + "x\r\n", "x\r\n", std::string(kLineSep) + "x\r\n", "x"},
        {"x y\n z", "xy\nz", "x y\n z", "x y\n z"},
        {"\xC3\xA9 \xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xA9 \xC3\xA9", "\xC3\xA9 \xC3\xA9"},
        // Invalid bytes are kept as ordinary characters.
        {" \xFF ", "\xFF", "\xFF", "\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U::trimAllSpace(c.in), c.allSpace) << '[' << c.in << ']';
        EXPECT_EQ(U::trimRLSpace(c.in), c.rl) << '[' << c.in << ']';
        EXPECT_EQ(U::trimAllSpaceAndNewLine(c.in), c.allAndNewLine) << '[' << c.in << ']';
    }
    EXPECT_EQ(U::trimAllSpace(std::nullopt), std::nullopt);
    EXPECT_EQ(U::trimRLSpace(std::nullopt), std::nullopt);
    EXPECT_EQ(U::trimAllSpaceAndNewLine(std::nullopt), std::nullopt);
}

// "\r\n" counts as two breaks with an empty line between them. A trailing break gives a trailing
// empty line, and empty input gives one empty line.
TEST(Lines, CutsAtEveryLineBreakCharacter) {
    using L = std::vector<std::string>;
    const struct {
        std::string in;
        L out;
    } cases[] = {
        {"", L{""}},
        {"one", L{"one"}},
        {"one\r\ntwo", L{"one", "", "two"}},
        {"a\nb\n", L{"a", "b", ""}},
        {"a\xC2\x85"
         "b\xE2\x80\xA9"
         "c\vd\fe",
         L{"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases) EXPECT_EQ(U::getLines(c.in), c.out) << c.in;
    EXPECT_EQ(U::getLines(std::nullopt), std::nullopt);
}

// If the text is longer than the width, width-3 units are kept and "..." is added. For "abcdef"
// plus kGrin plus "xyz", that is 11 units at width 10. Keeping 7 units would split kGrin, so only
// "abcdef" is kept. Widths below 3 become 3, so "ab" at width 1 still fits.
TEST(Ellipsis, ShortensToTheWidthInUtf16Units) {
    const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    const std::string kE = "\xC3\xA9";             // U+00E9, one unit, two bytes
    const struct {
        std::string in;
        int width;
        std::string out;
    } cases[] = {
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghijk", 10, "abcdefg..."},
        {kE + kE + kE + kE + kE, 5, kE + kE + kE + kE + kE},  // counted in units, not bytes
        {kE + kE + kE + kE + kE + kE, 5, kE + kE + "..."},
        // An astral character at the cut goes whole or not at all.
        {"abcde" + kGrin + "xyzw", 10, "abcde" + kGrin + "..."},
        {"abcdef" + kGrin + "xyz", 10, "abcdef..."},
        {"abcdef" + kGrin + "xy", 10, "abcdef" + kGrin + "xy"},
        // Widths below 3 count as 3.
        {"abcdef", 3, "..."},
        {"abcdef", 0, "..."},
        {"abcdef", -7, "..."},
        {"ab", 1, "ab"},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U::formatByEllipsis(c.in, c.width), c.out) << c.in << " @" << c.width;
    EXPECT_EQ(U::formatByEllipsis(std::nullopt, 10), std::nullopt);
}

TEST(PropertyListFile, SavedTextReadsBack) {
    TempFolder dir;
    const std::string path = (dir / "one.plist").string();
    const std::string texts[] = {"plain", "", "<a & b> \"q\" 'x'\n\xC3\xA9\xF0\x9F\x98\x80",
                                 "  lead and trail  "};
    // Each save replaces the file, so the XML checked below holds only the last text.
    for (const auto& text : texts) {
        U::saveStrToFile(text, path);
        EXPECT_EQ(U::readStrFromFile(path), text);
    }
    const std::string xml = fileText(path);
    // The text is stored as a string inside an array, with its leading and trailing spaces kept.
    EXPECT_NE(xml.find("<array>"), std::string::npos);
    EXPECT_NE(xml.find("<string>  lead and trail  </string>"), std::string::npos);
    // Atomic replacement leaves no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Absent path gives absent. An empty path, a missing file, a file that is not a property list, a
// top-level dict, an empty array, or a last element that is not a string each give empty text.
// Otherwise the last element of the array is returned.
TEST(PropertyListFile, NothingToReadGivesEmptyText) {
    TempFolder dir;
    EXPECT_EQ(U::readStrFromFile(std::nullopt), std::nullopt);
    EXPECT_EQ(U::readStrFromFile(""), "");
    EXPECT_EQ(U::readStrFromFile((dir / "missing.plist").string()), "");

    const struct {
        const char* name;
        std::string content;
        std::string expected;
    } files[] = {
        {"garbage", "not a property list", ""},
        {"dict",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>",
         ""},
        {"empty-array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", ""},
        {"two",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>first</string><string>last</string>"
         "</array></plist>",
         "last"},
        {"last-not-text",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>first</string><integer>3</integer>"
         "</array></plist>",
         ""},
    };
    for (const auto& f : files) {
        std::ofstream(dir / f.name, std::ios::binary) << f.content;
        EXPECT_EQ(U::readStrFromFile((dir / f.name).string()), f.expected) << f.name;
    }
}

TEST(PropertyListFile, SaveWithoutTextOrPathWritesNothing) {
    TempFolder dir;
    const std::string path = (dir / "x.plist").string();
    // Absent text, an empty or absent path, and a folder that does not exist each leave the folder
    // empty.
    U::saveStrToFile(std::nullopt, path);
    U::saveStrToFile("text", std::string_view(""));
    U::saveStrToFile("text", std::nullopt);
    U::saveStrToFile("text", (dir / "no-such-folder" / "x.plist").string());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A failed replacement keeps the old file whole.
    U::saveStrToFile("old", path);
    // A read-only folder makes the replacement fail.
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    U::saveStrToFile("new", path);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {  // root may write into a read-only folder
        EXPECT_EQ(U::readStrFromFile(path), "old");
    }
}

TEST(PropertyListFile, InvalidUtf8IsStoredAsReplacementCharacters) {
    TempFolder dir;
    const std::string path = (dir / "bad.plist").string();
    U::saveStrToFile(
        "a\xFF"
        "b",
        path);
    // The invalid byte is saved, and read back, as U+FFFD.
    EXPECT_EQ(U::readStrFromFile(path),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
