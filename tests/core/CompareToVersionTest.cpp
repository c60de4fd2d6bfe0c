/*
 * Checks the CompareToVersion helpers against tables of inputs and expected answers. Version
 * strings compare component by component as signed numbers. A missing, empty or non-numeric
 * component counts as zero, and an absent argument compares like zero. An absent receiver gets a
 * neutral result. A main version is cut from the text unchanged. An update is wanted only for a
 * newer version that shares the receiver's main version. Random strings are drawn from letters and
 * digits only.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/CompareToVersion.h"

namespace {

using V = CompareToVersion;

// One table row: the receiver, the argument (which may be absent) and the expected sign: -1 older,
// 0 equal, 1 newer.
struct Pair {
    std::optional<std::string> receiver;
    std::optional<std::string> argument;
    int expected;
};

// An absent string becomes std::nullopt, so the helpers see exactly the absent argument that each
// row describes.
V::Version view(const std::optional<std::string>& s) { return s ? V::Version(*s) : std::nullopt; }

TEST(VersionComparison, ComparesComponentsAsNumbers) {
    // Each row is traced as numbers. "1.10" against "1.9" compares 10 with 9 and gives 1, unlike
    // text order. "1.2" against "1.2.0" pads with zero and gives 0. "1.beta" reads as 1.0.
    // "1.2rc3" reads as 1.2. "1.-1" against "1" compares -1 with 0 and gives -1. Leading blanks
    // and a "+" sign are accepted.
    const Pair pairs[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.02", 0},
        {"01.2", "1.2", 0},
        {"1.2.1", "1.2", 1},
        {"2", "1.99.99", 1},
        {"1.beta", "1.0", 0},
        {"1", "1.beta", 0},
        {"1.2rc3", "1.2", 0},
        {"beta2", "0", 0},
        {"", "0", 0},
        {"1..2", "1.0.2", 0},
        {"1.-1", "1", -1},
        {"1.+3", "1.3", 0},
        {" 2.0", "2", 0},
        {"\t2.0", "2", 0},
        {"0.0", std::nullopt, 0},
        {"1", std::nullopt, 1},
        {"-1", std::nullopt, -1},
        // Values past the 64-bit range saturate instead of wrapping.
        {"99999999999999999999", "9223372036854775807", 0},
        {"99999999999999999999", "1", 1},
        {"-99999999999999999999", "-9223372036854775808", 0},
    };
    for (const auto& p : pairs) {
        const auto r = view(p.receiver);
        const auto a = view(p.argument);
        // Every row has a receiver, so dereferencing it here is always valid.
        const std::string label = *p.receiver + " vs " + (p.argument ? *p.argument : "<absent>");
        EXPECT_EQ(V::compareToVersion(r, a), p.expected) << label;
        // Exactly one of older, equal and newer holds, and the or-equal forms follow.
        EXPECT_EQ(V::isOlderThanVersion(r, a), p.expected == -1) << label;
        EXPECT_EQ(V::isEqualToVersion(r, a), p.expected == 0) << label;
        EXPECT_EQ(V::isNewerThanVersion(r, a), p.expected == 1) << label;
        EXPECT_EQ(V::isEqualOrOlderThanVersion(r, a), p.expected != 1) << label;
        EXPECT_EQ(V::isEqualOrNewerThanVersion(r, a), p.expected != -1) << label;
    }
}

// An absent receiver compares as 0, yet every predicate answers false, even equality with another
// absent value. So the one-of-three rule from the table does not hold here.
TEST(VersionComparison, AbsentReceiverAnswersNothing) {
    EXPECT_EQ(V::compareToVersion(std::nullopt, "1"), 0);
    EXPECT_FALSE(V::isEqualToVersion(std::nullopt, std::nullopt));
    EXPECT_FALSE(V::isOlderThanVersion(std::nullopt, "1"));
    EXPECT_FALSE(V::isEqualOrNewerThanVersion(std::nullopt, "0"));
    EXPECT_FALSE(V::isEqualOrOlderThanVersion(std::nullopt, "0"));
    EXPECT_EQ(V::getMainVersionWithIntegerCount(std::nullopt, 1), std::nullopt);
    EXPECT_FALSE(V::needsToUpdateToVersion(std::nullopt, "1.0", 1));
}

// The leading components come back as written, not re-formatted. "01" keeps its zero, and "1..3"
// with count 2 gives "1.", ending in an empty component. A count of zero or below, or one larger
// than the number of components, gives nullopt. INT64_MAX also gives nullopt rather than wrapping.
TEST(VersionComparison, MainVersionKeepsLeadingComponentsUnchanged) {
    const struct {
        std::string version;
        std::int64_t count;
        std::optional<std::string> expected;
    } cases[] = {
        {"4.3.2.1", 1, "4"},
        {"4.3.2.1", 2, "4.3"},
        {"4.3.2.1", 4, "4.3.2.1"},
        {"4.3.2.1", 5, std::nullopt},
        {"4.3.2.1", 0, std::nullopt},
        {"4.3.2.1", -1, std::nullopt},
        {"", 1, ""},
        {"01.2.3", 2, "01.2"},
        {"1..3", 2, "1."},
        {"1.2", INT64_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::getMainVersionWithIntegerCount(c.version, c.count), c.expected)
            << c.version << " / " << c.count;
    }
}

// True needs two things: the other version is newer, and both share the same main version of count
// components. "1.2.3" to "1.2.10" with count 2 has main "1.2" on both sides and 10 > 3, so the
// answer is true. "1.3.0" has another main version. With count 4, "1.2.3" has no main version of
// four components, so the answer is false.
TEST(VersionComparison, UpdateOnlyWithinTheSameMainVersion) {
    const struct {
        std::string receiver;
        std::optional<std::string> other;
        std::int64_t count;
        bool expected;
    } cases[] = {
        {"1.2.3", "1.2.10", 2, true},
        {"1.2.3", "1.2.3", 2, false},
        {"1.2.3", "1.2.3.0", 2, false},
        {"1.2.3", "1.2.1", 2, false},
        {"1.2.3", "1.2", 2, false},
        {"1.2.3", "1.3.0", 2, false},
        {"1.2.3", "1.2.10", 0, false},
        {"1.2.3", "2.0", 0, false},
        {"1.2.3", std::nullopt, 2, false},
        // The other version has no main version of two components: it counts as all zeros.
        {"0.0.1", "1", 2, true},
        {"1.2.3", "1.2.4", 4, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(V::needsToUpdateToVersion(c.receiver, view(c.other), c.count), c.expected)
            << c.receiver << " -> " << (c.other ? *c.other : "<absent>") << " / " << c.count;
    }
}

// A length of zero or below gives an empty string. Drawn characters must all pass isalnum. The
// 20000-character draw must contain both ends of each letter and digit range.
TEST(RandomString, DrawsFromTheAlphabetOnly) {
    EXPECT_EQ(V::generateRandomString(0), "");
    EXPECT_EQ(V::generateRandomString(-4), "");
    const std::string s = V::generateRandomString(16);
    ASSERT_EQ(s.size(), 16u);
    for (char c : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    // Every character of the alphabet turns up in a long enough draw, and two draws differ.
    const std::string many = V::generateRandomString(20000);
    for (char c : std::string("azAZ09mQ")) EXPECT_NE(many.find(c), std::string::npos) << c;
    EXPECT_NE(V::generateRandomString(32), V::generateRandomString(32));
}

}  // namespace
