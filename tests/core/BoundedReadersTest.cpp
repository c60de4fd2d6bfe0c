/*
 * Tests readers that must refuse hostile input without building it in memory: a bounded JSON
 * parser, an XML nesting check, XML and binary property lists, a size-limited plist file reader
 * and a log excerpt formatter. The JSON and property list cases run inside MemoryBoundedChild::run
 * with a bound of 64, so a reader that blows up on deep, shared or huge input fails to finish and
 * fails the test. Builders make the input: nested() for text nesting, xmlPlist() for XML plist
 * wrapping and BinaryPlistBuilder for binary objects that refer to each other by index.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/BoundedJson.h"
#include "core/LogExcerpt.h"
#include "core/PropertyList.h"
#include "core/XmlNesting.h"
#include "support/BinaryPlistBuilder.h"
#include "support/MemoryBoundedChild.h"
#include "support/TempFolder.h"

namespace {

// Puts depth opening tokens, then inner, then depth closing tokens, so nested(2, "[", "]") is
// "[[]]"; the reserve is the exact final length.
std::string nested(std::size_t depth, std::string_view open, std::string_view close,
                   std::string_view inner = "") {
    std::string out;
    out.reserve(depth * (open.size() + close.size()) + inner.size());
    for (std::size_t i = 0; i < depth; ++i) out += open;
    out += inner;
    for (std::size_t i = 0; i < depth; ++i) out += close;
    return out;
}

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
           "1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>";
}

// Each new array holds only the object built before it, so the root ends up depth arrays above the
// text "x".
std::string deepBinary(std::size_t depth) {
    BinaryPlistBuilder b;
    std::size_t below = b.ascii("x");
    for (std::size_t i = 0; i < depth; ++i) below = b.array({below});
    return b.build(below);
}

// Builds a one-entry dictionary whose key and value are both ASCII texts.
std::string dictionaryWith(const std::string& key, std::size_t (BinaryPlistBuilder::*)(const std::string&),
                           const std::string& value) {
    BinaryPlistBuilder b;
    const std::size_t k = b.ascii(key);
    const std::size_t v = b.ascii(value);
    return b.build(b.dictionary({k}, {v}));
}

// One text of `length` characters referenced `refs` times from the top array.
std::string sharedText(std::size_t length, std::size_t refs, bool utf16) {
    BinaryPlistBuilder b;
    const std::size_t text =
        utf16 ? b.utf16(std::u16string(length, u'A')) : b.ascii(std::string(length, 'A'));
    // The file stores the text once, but the top array refers to it refs times, so a reader that
    // copies per reference grows by length times refs.
    return b.build(b.array(std::vector<std::size_t>(refs, text)));
}

TEST(BoundedJson, RefusesDeepOrHugeDocumentsBeforeBuildingThem) {
    // Makes 200001 comma-separated ones, one more than the value limit the case is meant to
    // exceed.
    const std::string many = "[" + [] {
        std::string s;
        for (int i = 0; i < 200001; ++i) s += i ? ",1" : "1";
        return s;
    }() + "]";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"plain object", R"({"availability":"Busy","n":[1,2,{"a":null}]})", true},
        {"64 levels", nested(64, "[", "]"), true},
        {"65 levels", nested(65, "[", "]"), false},
        {"200k nesting", nested(200000, "{\"a\":", "}", "1"), false},
        {"brackets inside strings do not nest",
         "[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"]", true},
        {"more values than allowed", many, false},
        {"not JSON", "<html>", false},
        {"cut off", R"({"a":[1,2)", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const auto outcome = MemoryBoundedChild::run(
            64, [&] { return ParseBoundedJson(c.text).is_discarded() ? "refused" : "accepted"; });
        // A child that did not finish means the parse ran out of its memory bound or failed, so
        // the remaining checks are skipped.
        ASSERT_TRUE(outcome.finished) << c.name << ": " << outcome.text;
        EXPECT_EQ(outcome.text, c.accepted ? "accepted" : "refused") << c.name;
    }
}

TEST(XmlNesting, CountsElementsButNotWhatOnlyLooksLikeThem) {
    struct Case {
        const char* name;
        std::string text;
        bool within;
    } cases[] = {
        {"64 levels", nested(64, "<a x=\"1\">", "</a>"), true},
        {"65 levels", nested(65, "<a>", "</a>"), false},
        {"65th level self-closing", nested(64, "<a>", "</a>", "<b/>"), false},
        {"200k nesting", nested(200000, "<a>", "</a>"), false},
        {"siblings do not nest", "<r>" + nested(1000, "<a/>", "") + "</r>", true},
        {"comments, CDATA and attributes hold no elements",
         "<?xml version=\"1.0\"?><!-- " + nested(100, "<a>", "") + " --><r q='<a>'><![CDATA[" +
             nested(100, "<a>", "") + "]]></r>",
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlWithinLimits(c.text), c.within) << c.name;
    // Twelve elements (r plus eleven a) are refused once the second limit is 11, even though
    // nothing nests deeply.
    EXPECT_FALSE(XmlWithinLimits("<r>" + nested(11, "<a/>", "") + "</r>", {64, 11}));
}

TEST(PropertyList, HostileFilesEndInARefusalWithBoundedMemory) {
    constexpr const char* kXmlTooBig = "nested too deep or too many nodes";
    BinaryPlistBuilder cycle;
    // Reserves the index the next object will get, so the array built next holds itself.
    const std::size_t self = cycle.next();
    cycle.array({self});
    BinaryPlistBuilder utf16;
    const std::size_t key = utf16.ascii("IVESProtocolId");
    // A four-character UTF-16 value with a NUL in the middle.
    const std::size_t value = utf16.utf16(std::u16string(u"ab\0c", 4));
    const std::string utf16Nul = utf16.build(utf16.dictionary({key}, {value}));
    const std::string good = dictionaryWith("IVESProtocolId", &BinaryPlistBuilder::ascii, "_relay._tcp");
    struct Case {
        const char* name;
        std::string data;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"binary dictionary", good, nullptr},
        {"XML dictionary", xmlPlist("<dict><key>k</key><string>v</string></dict>"), nullptr},
        {"64 levels of XML", xmlPlist(nested(64, "<array>", "</array>")), nullptr},
        {"65 levels of XML", xmlPlist(nested(65, "<array>", "</array>")), kXmlTooBig},
        {"38k-deep XML", xmlPlist(nested(38000, "<array>", "</array>")), kXmlTooBig},
        {"38k-deep binary", deepBinary(38000), "nested too deep"},
        {"shared references", SharedReferencesPlist(14, 8), "too many objects"},
        {"a cycle", cycle.build(self), "nested too deep"},
        {"a few references to a large text", sharedText(64 << 10, 8, false), nullptr},
        {"large ASCII text referenced many times", sharedText(200 << 10, 2000, false), "too many bytes"},
        {"large UTF-16 text referenced many times", sharedText(100 << 10, 2000, true), "too many bytes"},
        {"ASCII text with NUL",
         dictionaryWith("IVESProtocolId", &BinaryPlistBuilder::ascii, std::string("a\0b", 3)), "NUL in text"},
        {"UTF-16 text with NUL", utf16Nul, "NUL in text"},
        {"key with NUL",
         dictionaryWith(std::string("IVESProtocolId\0x", 16), &BinaryPlistBuilder::ascii, "v"),
         "NUL in text"},
        {"NUL byte in XML", xmlPlist(std::string("<string>a\0b</string>", 20)), "NUL in text"},
        {"NUL character reference in XML", xmlPlist("<string>a&#0;b</string>"), "not a property list"},
        {"cut-off binary", good.substr(0, good.size() - 9), "bad trailer"},
        {"other binary version", "bplist01" + good.substr(8), "not a binary list"},
        {"empty", "", "empty or too large"},
    };
    for (const auto& c : cases) {
        const auto outcome = MemoryBoundedChild::run(64, [&] {
            std::string why;
            return PropertyList::parse(c.data, &why) ? std::string("accepted") : "refused: " + why;
        });
        ASSERT_TRUE(outcome.finished) << c.name << ": " << outcome.text;
        EXPECT_EQ(outcome.text, c.refusal ? std::string("refused: ") + c.refusal : "accepted") << c.name;
    }
    // A text larger than the byte limit fits when its own file holds it once, not when shared.
    std::string why;
    // With limits 64, 1000 and 1024, one 4096-character ASCII text is accepted, while two
    // references to a 4096-character UTF-16 text are refused.
    EXPECT_TRUE(PropertyList::parse(sharedText(4096, 1, false), &why, {64, 1000, 1024})) << why;
    EXPECT_FALSE(PropertyList::parse(sharedText(4096, 2, true), &why, {64, 1000, 1024}));
    EXPECT_EQ(why, "too many bytes");
}

TEST(PropertyList, ReadsTextsWithTheirLengthAndRefusesOversizedFiles) {
    TempFolder folder;
    const auto file = folder / "Info.plist";
    // The version text holds escaped angle brackets, so the check shows that entities are decoded.
    std::ofstream(file) << xmlPlist(
        "<dict><key>CFBundleVersion</key><string>5.17 &lt;b&gt;</string>"
        "<key>n</key><integer>3</integer></dict>");
    const auto list = PropertyList::readFile(file, 4096);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->binary());
    EXPECT_EQ(PropertyList::text(list->root(), "CFBundleVersion"), "5.17 <b>");
    // text() gives nothing for a non-string value such as the integer under "n", as it does for a
    // missing key.
    EXPECT_EQ(PropertyList::text(list->root(), "n"), std::nullopt);
    EXPECT_EQ(PropertyList::text(list->root(), "absent"), std::nullopt);

    std::string why;
    // A 16-byte limit is smaller than the file, so it is refused before parsing.
    EXPECT_FALSE(PropertyList::readFile(file, 16, &why));
    EXPECT_EQ(why, "file too large");
    EXPECT_FALSE(PropertyList::readFile(folder / "none", 4096, &why));
    // Both a missing file and a directory are refused.
    EXPECT_FALSE(PropertyList::readFile(folder.path(), 4096, &why));
}

TEST(LogExcerpt, ShowsTheLengthAndAShortEscapedPrefix) {
    // Gives the byte count, then the prefix in quotes, with quotes escaped.
    EXPECT_EQ(LogExcerpt("{\"a\":1}"), "7 bytes: \"{\\\"a\\\":1}\"");
    // NUL, ESC and non-ASCII bytes become \xNN, a newline becomes \n and a backslash is doubled.
    EXPECT_EQ(LogExcerpt(std::string("a\0\n\x1b[2J\xc3\xa9\\", 10)),
              "10 bytes: \"a\\x00\\n\\x1b[2J\\xc3\\xa9\\\\\"");
    // The second argument caps the prefix at 4 characters, and "..." marks the cut.
    EXPECT_EQ(LogExcerpt(std::string(1 << 20, 'x'), 4), "1048576 bytes: \"xxxx\"...");
    EXPECT_EQ(LogExcerpt(""), "0 bytes: \"\"");
}

}  // namespace
