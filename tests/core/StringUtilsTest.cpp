#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/StringUtils.h"

namespace {

struct ContainsCase {
    std::optional<std::string> haystack;
    std::optional<std::string> needle;
    bool expected;
};

TEST(SubstringTest, AnswersForCodeListsAndEdges) {
    const ContainsCase cases[] = {
        // Lists carrying two codes, in either order: exact and case-sensitive.
        ContainsCase{"SFB,TEAMS", "SFB", true},
        ContainsCase{"SFB,TEAMS", "TEAMS", true},
        ContainsCase{"TEAMS,SFB", "SFB", true},
        ContainsCase{"SFB,TEAMS", "CJAB", false},
        ContainsCase{"SFB,TEAMS", "teams", false},
        // Separator forms used when a code is taken off a list.
        ContainsCase{"TEAMS,SFB", ",SFB", true},
        ContainsCase{"TEAMS,SFB", "SFB,", false},
        ContainsCase{"SFB,TEAMS", "SFB,", true},
        ContainsCase{"SFB,TEAMS", ",SFB", false},
        ContainsCase{"SFB", ",SFB", false},
        ContainsCase{"SFB", "SFB,", false},
        // No code hides inside another or inside NOAPP.
        ContainsCase{"SFB,TEAMS,CJAB,IVES,ZOOM,MANUAL", "DEXA", false},
        ContainsCase{"DEXA", "SFB", false},
        ContainsCase{"DEXA", "MANUAL", false},
        ContainsCase{"NOAPP", "ZOOM", false},
        ContainsCase{"NOAPP", "TEAMS", false},
        ContainsCase{"", "SFB", false},
        // Absent list carries everything; present text never contains the empty text.
        ContainsCase{std::nullopt, "SFB", true},
        ContainsCase{std::nullopt, "", true},
        ContainsCase{std::nullopt, std::nullopt, true},
        ContainsCase{"SFB", "", false},
        ContainsCase{"", "", false},
        ContainsCase{"SFB", std::nullopt, false},
        // Marker words inside page URLs, and the localised tone word.
        ContainsCase{"http://localhost/status?presence=available", "presence=", true},
        ContainsCase{"Tone 3", "Tone", true},
        ContainsCase{"No Tone", "Tone", true},
        ContainsCase{"Sonnerie é", "é", true},
    };
    for (const auto& c : cases) {
        const StringUtils::Text haystack = c.haystack ? StringUtils::Text(*c.haystack) : std::nullopt;
        const StringUtils::Text needle = c.needle ? StringUtils::Text(*c.needle) : std::nullopt;
        EXPECT_EQ(sharedStringUtils().IsString1ContainsString2(haystack, needle), c.expected)
            << (c.haystack ? *c.haystack : "<absent>") << " / " << (c.needle ? *c.needle : "<absent>");
    }
}

TEST(Base64Text, EncodesUtf8BytesOnOnePaddedLine) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"\xC3\xA9", "w6k="},                              // U+00E9 is encoded from its two UTF-8 bytes
        {std::string("\xFF\xFE\x00\x3E", 4), "//4APg=="},  // any bytes, a zero byte included
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sharedStringUtils().encodeStringToBase64(c.in), c.out) << c.out;
    }
    EXPECT_EQ(sharedStringUtils().encodeStringToBase64(std::nullopt), std::nullopt);

    const std::string hundred(100, 'a');
    const auto long_ = sharedStringUtils().encodeStringToBase64(hundred);
    ASSERT_TRUE(long_);
    EXPECT_EQ(long_->size(), 136u);
    EXPECT_EQ(long_->find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(long_->substr(132), "YQ==");
}

}  // namespace
