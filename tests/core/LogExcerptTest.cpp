/*
 * Checks logExcerpt, which gives a text's byte count and then a quoted, escaped copy of at most
 * prefix bytes. It adds "..." when the copy is cut, and omits the quote entirely for empty text.
 */
#include <gtest/gtest.h>

#include "core/LogExcerpt.h"

namespace {

TEST(LogExcerpt, GivesTheLengthAndAnEscapedPrefix) {
    const struct {
        std::string text;
        std::size_t prefix;
        std::string expected;
    } cases[] = {
        {"", 8, "0 bytes"},
        {"short", 8, "5 bytes: \"short\""},
        {"0123456789", 4, "10 bytes: \"0123\"..."},
        {"a\"b\\c", 8, "5 bytes: \"a\\\"b\\\\c\""},
        {"x\ny\r\t", 8, "5 bytes: \"x\\ny\\r\\t\""},
        {std::string("\0\x1B\x7F\xC3\xA9", 5), 8, "5 bytes: \"\\x00\\x1B\\x7F\\xC3\\xA9\""},
    };
    // Quotes and backslashes get backslash escapes, and control or non-ASCII bytes appear as \xHH.
    for (const auto& c : cases) EXPECT_EQ(logExcerpt(c.text, c.prefix), c.expected) << c.expected;
}

}  // namespace
