#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "LightFixture.h"
#include "lightcontrol/NameDisplayLayout.h"
#include "lightcontrol/hid/sim/LightShow.h"

namespace {

using namespace std::chrono_literals;
using hid::sim::DescribeNameDisplayReport;

class NameDisplayText : public LightFixture {
protected:
    // One name display in slot 0 (and, when asked, an RGB light in slot 1), reports cleared.
    std::string plugPlate(bool withRgbLight = false) {
        const std::string plate = sim->plugType(17);
        if (withRgbLight) sim->plugType(4);
        EXPECT_EQ(discover(), withRgbLight ? 2 : 1);
        sim->clearReports();
        clock->clearSleeps();
        return plate;
    }
    std::vector<std::string> described(const std::string& light) const {
        std::vector<std::string> out;
        for (const auto& r : outputs(light)) out.push_back(DescribeNameDisplayReport(r.bytes));
        return out;
    }
    // The pixels a text leaves on a fresh display.
    std::string drawn(const std::string& plate, std::string_view text, int font) {
        sim->clearReports();
        EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, text, font), kLightSuccess);
        return sim->show(plate).framebuffer.render();
    }
};

TEST(NameDisplayFontDetails, NameAndSizeGiveTheFontType) {
    const struct {
        std::string_view name, size;
        int font;
    } cases[] = {
        {"Calibri", "18Pt", 6},
        {"Calibri", "20Pt", 7},
        {"Calibri", "24Pt", 6},
        {"Times New Roman", "18Pt", 15},
        {"Times New Roman", "20Pt", 16},
        {"Times New Roman", "20pt", 6},  // case-sensitive
        {"Times New Roman", "", 6},
        {"Century Gothic", "18Pt", 18},
        {"Century Gothic", "20Pt", 19},
        {"century gothic", "20Pt", 6},
        {"", "20Pt", 6},
        {"Arial", "18Pt", 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFontTypeFromFontDetails(c.name, c.size), c.font) << c.name << " / " << c.size;
}

TEST_F(NameDisplayText, FontTwelveAIsClearOffsetAndSixPixelCommandsWithTheirPauses) {
    const std::string plate = plugPlate();
    const Clock::Duration start = clock->now();
    EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, "A", 12), kLightSuccess);

    EXPECT_EQ(described(plate),
              (std::vector<std::string>{"02", "04 19", "07 02 00 25 20", "07 02 00 26 3e", "07 02 00 27 0b",
                                        "07 02 00 28 0c", "07 02 00 29 30", "07 02 00 2a 20"}));
    // The exact report text, zero-filled after its ten characters.
    const auto first = outputs(plate)[2].bytes;
    EXPECT_EQ(std::string(first.begin(), first.begin() + 10), "0702002520");
    EXPECT_EQ(std::count(first.begin() + 10, first.end(), 0), 54);

    // 100 ms after the clear, 100 ms after the offset, 1 ms after every pixel command.
    std::vector<Clock::Duration> pauses;
    for (const auto& s : clock->sleeps()) pauses.push_back(s.length);
    EXPECT_EQ(pauses, (std::vector<Clock::Duration>{100ms, 100ms, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms}));
    const auto sent = outputs(plate);
    EXPECT_EQ(sent[0].time - start, 0ms);
    EXPECT_EQ(sent[1].time - start, 100ms);
    EXPECT_EQ(sent[2].time - start, 200ms);
    EXPECT_EQ(sent[7].time - start, 205ms);
    EXPECT_EQ(clock->now() - start, 206ms);
}

TEST_F(NameDisplayText, FailedChecksSendNothingAndKeepTheOldText) {
    const std::string plate = plugPlate(/*withRgbLight=*/true);
    ASSERT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, "Ann", 12), kLightSuccess);
    const std::string before = sim->show(plate).framebuffer.render();
    const std::size_t reportsBefore = sim->reports().size();
    clock->clearSleeps();

    const struct {
        std::uint8_t slot;
        std::optional<std::string_view> text;
        int font;
        LightResult result;
    } cases[] = {
        {0, "", 12, kLightBadArgument},    {0, std::nullopt, 12, kLightBadArgument},
        {0, "Ann", 0, kLightBadArgument},  {0, "Ann", 20, kLightBadArgument},
        {1, "Ann", 12, kLightNoDevice},     // not a name display
        {2, "Ann", 12, kLightBadArgument},  // beyond the light count
        {5, "", 0, kLightBadArgument},      // the slot is tested before the font and text
        {1, "", 0, kLightNoDevice},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(c.slot, c.text, c.font), c.result)
            << int(c.slot) << " " << c.text.value_or("(absent)") << " " << c.font;
    }
    EXPECT_EQ(DisplayStringOnNameDisplayDevice(1, "Ann"), kLightNoDevice);
    EXPECT_EQ(DisplayStringOnNameDisplayDevice(3, "Ann"), kLightBadArgument);
    EXPECT_EQ(sim->reports().size(), reportsBefore);
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_EQ(sim->show(plate).framebuffer.render(), before);

    // With the lights gone (removal notices delivered), every slot answers "no device".
    for (const auto& light : sim->pluggedLights()) sim->unplug(light);
    loop->runPending();
    EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(1, "Ann", 12), kLightNoDevice);
    EXPECT_EQ(DisplayTextOnNameDisplay(0, "Ann"), kLightNoDevice);
}

TEST_F(NameDisplayText, PlainTextIsCutTo62CharactersAndShowsForeignCharactersAsQuestionMarks) {
    const std::string plate = plugPlate();
    const struct {
        std::string text;
        std::string sent;
    } cases[] = {
        {std::string(70, 'x'), std::string(62, 'x')},
        {"José", "Jos?"},
        {"é", "?"},
        // 62 characters, not 62 bytes: the two-byte "é" counts once.
        {"é" + std::string(70, 'y'), "?" + std::string(61, 'y')},
    };
    for (const auto& c : cases) {
        sim->clearReports();
        EXPECT_EQ(DisplayStringOnNameDisplayDevice(0, c.text), kLightSuccess);
        ASSERT_EQ(outputs(plate).size(), 1u);
        const auto bytes = outputs(plate)[0].bytes;
        std::string expected = "00" + c.sent;
        expected.resize(64, '\0');
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << c.text;
    }

    // Clear, the text, then offset 0, with no pause between.
    sim->clearReports();
    EXPECT_EQ(DisplayTextOnNameDisplay(0, "Ann"), kLightSuccess);
    EXPECT_EQ(described(plate), (std::vector<std::string>{"02", "00 Ann", "04"}));
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(NameDisplayText, PixelTextDrawsForeignCharactersAsQuestionMarksAndLaysOutAtMost62) {
    const std::string plate = plugPlate();
    EXPECT_EQ(drawn(plate, "José", 6), drawn(plate, "Jos?", 6));
    EXPECT_EQ(drawn(plate, "é", 6), drawn(plate, "?", 6));
    EXPECT_NE(drawn(plate, "?", 6), drawn(plate, " ", 6));

    // Font 12's "!" is narrow enough for 62 of them to fit: a longer text is cut to 62
    // characters, without "...".
    const LcdFonts font12(12);
    ASSERT_EQ(layoutNameDisplayText(font12, std::string(62, '!')).strText.size(), 62u);
    EXPECT_EQ(drawn(plate, std::string(90, '!'), 12), drawn(plate, std::string(62, '!'), 12));
    EXPECT_NE(drawn(plate, std::string(61, '!'), 12), drawn(plate, std::string(62, '!'), 12));
}

TEST_F(NameDisplayText, TooWideTextsAreShortenedAndNeverReachPastTheLastColumn) {
    const std::string plate = plugPlate();
    const LcdFonts font19(19);
    // Several words: only the first is drawn, centred on its own width.
    EXPECT_EQ(drawn(plate, "Bartholomew Wolfeschlegelsteinhausen", 19), drawn(plate, "Bartholomew", 19));

    // One word: the kept part less three characters, then "...", all on the display.
    const std::string longWord(40, 'W');
    const std::string shortened = layoutNameDisplayText(font19, longWord).strText;
    ASSERT_EQ(shortened.substr(shortened.size() - 3), "...");
    EXPECT_EQ(drawn(plate, longWord, 19), drawn(plate, shortened, 19));
    const auto show = sim->show(plate);
    EXPECT_GE(show.framebuffer.firstLitColumn(), 0);
    EXPECT_LE(show.framebuffer.lastLitColumn(), 201);
    EXPECT_TRUE(show.unknownCommands.empty());

    // Too wide and starting with a space: the display is cleared and stays empty; still success.
    drawn(plate, "Ann", 19);
    sim->clearReports();
    EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, " " + longWord, 19), kLightSuccess);
    EXPECT_EQ(described(plate), (std::vector<std::string>{"02", "04 1b"}));
    // Only spaces fit and draw nothing.
    sim->clearReports();
    EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, "   ", 19), kLightSuccess);
    EXPECT_EQ(outputs(plate).size(), 2u);
}

// The pixel path holds the operation lock through its pauses: a colour change for the plate
// waits until the text is complete, while a plain text command falls in between.
class NameDisplayTextLocking : public ::testing::Test {
protected:
    NameDisplayTextLocking()
        : clock(std::make_shared<VirtualClock>(VirtualClock::Mode::Stepped)),
          loop(std::make_shared<ManualMainLoop>(*clock)),
          sim(std::make_shared<hid::sim::SimBackend>(*loop, *clock)),
          library(InstallLightControlPlatform(sim, clock, loop)) {}
    ~NameDisplayTextLocking() override {
        clock->releaseAll();
        InstallLightControlLibrary(nullptr);
    }
    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<ManualMainLoop> loop;
    std::shared_ptr<hid::sim::SimBackend> sim;
    std::shared_ptr<LightControlLibrary> library;
};

TEST_F(NameDisplayTextLocking, ColourWaitsForTheWholeTextAndPlainTextFallsBetween) {
    const std::string plate = sim->plugType(17);
    std::int32_t count = 0;
    ASSERT_TRUE(FindDevices(&count));
    loop->runPending();
    sim->clearReports();

    std::atomic<bool> drawn{false};
    std::jthread drawer([&] {
        EXPECT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, "Ann", 12), kLightSuccess);
        drawn = true;
    });
    ASSERT_TRUE(clock->waitForSleepers(1));  // in the pause after the clear

    std::atomic<bool> coloured{false};
    std::jthread colourer([&] {
        EXPECT_EQ(SendNameDisplayLightControlCommand(0, 0x10, 0x20, 0x30, 0), kLightSuccess);
        coloured = true;
    });
    EXPECT_EQ(DisplayStringOnNameDisplayDevice(0, "Bo"), kLightSuccess);

    // Walk the drawer through its pauses (the colour change never sleeps).
    while (!drawn) {
        if (clock->waitForSleepers(1, 20ms)) clock->advance(100ms);
    }
    drawer.join();
    colourer.join();
    ASSERT_TRUE(coloured);

    std::vector<std::string> codes;
    for (const auto& r : sim->outputsTo(plate))
        codes.push_back(DescribeNameDisplayReport(r.bytes).substr(0, 2));
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(codes[0], "02");
    EXPECT_EQ(codes[1], "00");  // the plain text, between the clear and the offset
    EXPECT_EQ(codes[2], "04");
    for (std::size_t i = 3; i + 2 < codes.size(); ++i) EXPECT_EQ(codes[i], "07") << i;
    EXPECT_EQ(codes[codes.size() - 2], "08");
    EXPECT_EQ(codes.back(), "01");
}

// A report that fails after all its attempts is the text's result, whichever step it was.
TEST_F(NameDisplayTextLocking, AFailedClearOffsetOrPixelReportIsTheResult) {
    const std::string plate = sim->plugType(17);
    std::int32_t count = 0;
    ASSERT_TRUE(FindDevices(&count));
    loop->runPending();

    const struct {
        std::string_view step;
        std::size_t failFromPause;  // the failures start once the text is in this pause
    } cases[] = {{"clear", 0}, {"offset", 1}, {"first pixel", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        if (c.failFromPause == 0) sim->failSetReport(plate, 50, hid::errnoResult(71));
        std::atomic<bool> drawn{false};
        LightResult result = kLightSuccess;
        std::jthread drawer([&] {
            result = DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, "A", 12);
            drawn = true;
        });
        for (std::size_t pause = 1; !drawn;) {
            if (!clock->waitForSleepers(1, 20ms)) continue;
            if (pause++ == c.failFromPause) sim->failSetReport(plate, 50, hid::errnoResult(71));
            clock->advance(100ms);
        }
        drawer.join();
        EXPECT_EQ(result, hid::errnoResult(71));
    }
}

}  // namespace
