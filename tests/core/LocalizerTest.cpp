/*
 * Checks Localizer, which loads key-to-text pairs from a JSON table and answers any key it lacks
 * with the key itself. It also checks WithValue, which puts a value into a text's %1 marker. The
 * cases cover the shipped table, broken or missing table files, and the marker rules.
 */
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "core/Localizer.h"

TEST(Localizer, ShippedTableGivesTheFixedTexts) {
    const Localizer table(Localizer::defaultTable());
    // The table path is streamed into the failure message so that a failure shows which file was
    // read.
    ASSERT_GT(table.size(), 0u) << Localizer::defaultTable();
    EXPECT_EQ(table.localizedString("ringtone-noTone"), "No Tone");
    const std::string tone = table.localizedString("ringtone-tone");
    EXPECT_EQ(tone, "Tone");
    // "Tone" must appear inside each of "Tone 1" to "Tone 14".
    for (int n = 1; n <= 14; ++n) EXPECT_NE(("Tone " + std::to_string(n)).find(tone), std::string::npos);
    for (const char* word :
         {"color-red", "color-noColor", "brightness-value-full", "brightness-noBrightness",
          "flash-value-noFlash", "flash-value-medium", "ringmode-value-off", "ringmode-value-repeat"})
        EXPECT_NE(table.localizedString(word), word) << word << " has a text";
    EXPECT_EQ(table.localizedString("no-such-key"), "no-such-key");
}

using LocalizerFile = SettingsFolder;

TEST_F(LocalizerFile, BadTablesYieldTheKeysThemselves) {
    const auto path = dir() / "en.json";
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", R"({"color-red": "Red)"},
        {"not an object", R"(["color-red"])"},
        {"not text", R"({"color-red": 5, "color-green": "Green"})"},
    };
    // The same file is rewritten for each case, so the last case, "not text", is still on disk
    // afterwards.
    for (const auto& [name, text] : cases) {
        writeText(path, text);
        const Localizer table(path);
        EXPECT_EQ(table.localizedString("color-red"), "color-red") << name;
    }
    // A non-text value drops only its own entry, so "color-green" from the same file is kept.
    EXPECT_EQ(Localizer(path).localizedString("color-green"), "Green");
    // A missing file acts like an empty table.
    EXPECT_EQ(Localizer(dir() / "missing.json").localizedString("color-red"), "color-red");
}

TEST(Localizer, AValueGoesIntoItsTextAndIsNeverLost) {
    const struct {
        const char* text;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Failed: %1.", "no network", "Failed: no network."},
        {"%1 and %1", "x", "x and x"},
        {"Failed: %1", "a %1 inside", "Failed: a %1 inside"},  // a value is never read as a marker
        {"some-key", "no network", "some-key no network"},
    };
    // Every %1 is replaced, and markers inside the value are not replaced again. A text with no
    // marker gets the value appended after one space.
    for (const auto& c : cases) EXPECT_EQ(WithValue(c.text, c.value), c.expected) << c.text;
}
