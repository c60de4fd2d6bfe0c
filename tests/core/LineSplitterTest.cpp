/*
 * Checks LineSplitter, which buffers appended chunks and hands back only whole newline-ended lines
 * through next, within a length bound. A line longer than the bound makes append fail. After that,
 * the splitter refuses all further input until reset, though lines completed earlier still drain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LineSplitter.h"

namespace {

// next yields lines until none is complete, and that empty result ends the loop.
std::vector<std::string> Drain(LineSplitter& lines) {
    std::vector<std::string> out;
    while (auto line = lines.next()) out.push_back(*line);
    return out;
}

TEST(LineSplitterTest, LinesComeWholeInOrderWhateverTheChunks) {
    LineSplitter lines(8);
    EXPECT_TRUE(lines.append("ab"));
    EXPECT_TRUE(Drain(lines).empty()) << "half a line is no line";
    EXPECT_TRUE(lines.append("c\n\ndef\nxy"));
    // Two newlines in a row give an empty line. The unfinished "xy" waits for the next chunk.
    EXPECT_EQ(Drain(lines), (std::vector<std::string>{"abc", "", "def"}));
    EXPECT_TRUE(lines.append("z\n"));
    EXPECT_EQ(Drain(lines), (std::vector<std::string>{"xyz"}));
}

TEST(LineSplitterTest, ALineLongerThanTheBoundSpoilsTheStreamUntilReset) {
    LineSplitter lines(4);
    EXPECT_TRUE(lines.append("abcd\n"));  // exactly the bound
    EXPECT_TRUE(lines.append("ab"));
    // With a bound of 4, "ab" plus "cde" makes 5 bytes with no newline yet, which exceeds the
    // bound.
    EXPECT_FALSE(lines.append("cde")) << "a line of five bytes, in two pieces";
    EXPECT_TRUE(lines.overflowed());
    EXPECT_FALSE(lines.append("\nok\n")) << "nothing is taken after the overflow";
    // "abcd" was finished before the overflow and still drains. The "ok" in the refused chunk does
    // not.
    EXPECT_EQ(Drain(lines), (std::vector<std::string>{"abcd"}));
    lines.reset();
    EXPECT_TRUE(lines.append("ok\n"));
    EXPECT_EQ(Drain(lines), (std::vector<std::string>{"ok"}));
}

}  // namespace
