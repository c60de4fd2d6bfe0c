#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "devices/DevicesFixture.h"
#include "lightcontrol/NamedColours.h"

namespace {

using hid::sim::LightShow;
using Rgb = std::array<std::uint8_t, 3>;

constexpr std::uint8_t kType1Red = 0xEF;
constexpr std::uint8_t kType1Green = 0xDF;
constexpr std::uint8_t kType1Yellow = 0xCF;
constexpr std::uint8_t kType1Off = 0xFF;

using LightModel = DevicesFixture;
using LightBlink = DevicesFixture;
class LightBlinkStepped : public SteppedDevicesFixture {
protected:
    // A legacy light in slot 0 whose endless blink loop has reached its first pause.
    OrventDevices& blinkingLegacyLight(const char* flashSpeed, std::string_view code) {
        plugLights({1});
        OrventDevices& l = light();
        l.SetflashSpeed(flashSpeed);
        l.SetbStopBlinking(false);
        l.StartBlinkingThread(false, code);
        EXPECT_TRUE(waitForPauses(1));
        return l;
    }
};

Rgb rgbOf(const LightShow& s) { return {s.red, s.green, s.blue}; }

TEST_F(LightModel, InitShowsRedAndASlotlessLightReachesNothing) {
    plugLights({4});
    OrventDevices fresh(mainUi, sources, *lightClock, TestLocalize, handoff);
    fresh.Init();
    EXPECT_EQ(fresh.nDeviceIndex(), -1);
    EXPECT_EQ(fresh.lightColor(), "Red");
    EXPECT_EQ(fresh.lightColorRGB(), "255,0,0");
    EXPECT_EQ(fresh.flashSpeed(), "Medium");
    EXPECT_EQ(fresh.ringMode(), "Play Once");
    EXPECT_EQ(fresh.connectedApplication(), "NOAPP");
    EXPECT_TRUE(fresh.bStopBlinking());
    EXPECT_FALSE(fresh.bUpdateKelsaSound());

    fresh.SetDeviceType(4);
    fresh.UpdateDovovIdazaColor();
    fresh.ResetDovovidaza();
    EXPECT_TRUE(outputs().empty());
    fresh.SetDeviceIndex(0);
    fresh.UpdateDovovIdazaColor();
    EXPECT_EQ(rgbOf(show()), *NamedColourLevels(NamedColour::Red, 4));
}

TEST_F(LightModel, ColourSettingPicksTheCommand) {
    plugLights({4, 1});
    struct Case {
        std::size_t slot;
        std::string colour;
        bool legacyVariant;
        std::optional<Rgb> rgb;            // RGB light: the levels shown
        std::optional<std::uint8_t> code;  // legacy light: the code shown
        bool off = false;
        bool nothing = false;
    };
    const auto levels = [](NamedColour c) { return *NamedColourLevels(c, 4); };
    const Case cases[] = {
        {0, "Red", false, levels(NamedColour::Red), {}},
        {0, "Green", false, levels(NamedColour::Green), {}},
        {0, "Yellow", false, levels(NamedColour::Yellow), {}},
        {0, "Purple", false, levels(NamedColour::Magenta), {}},
        {0, "Cyan", false, levels(NamedColour::Cyan), {}},
        {0, "Blue", false, levels(NamedColour::Blue), {}},
        {0, "White", false, levels(NamedColour::White), {}},
        {0, "Orange", false, levels(NamedColour::Orange), {}},
        {0, "No Color", false, {}, {}, true},
        {0, "Custom Color", false, Rgb{10, 20, 30}, {}},
        // Keys, other spellings and other languages equal no row.
        {0, "color-red", false, {}, {}, false, true},
        {0, "red", false, {}, {}, false, true},
        {0, "Rot", false, {}, {}, false, true},
        {0, "", false, {}, {}, false, true},
        // The legacy variant leaves other types alone.
        {0, "Red", true, {}, {}, false, true},
        {1, "Red", false, {}, kType1Red},
        {1, "Orange", false, {}, kType1Yellow},
        {1, "Orange", true, {}, kType1Yellow},
        {1, "No Color", true, {}, kType1Off},
        // No custom colour on a legacy light, by either operation.
        {1, "Custom Color", false, {}, {}, false, true},
        {1, "Custom Color", true, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour + (c.legacyVariant ? " (legacy variant)" : "") + " slot " +
                     std::to_string(c.slot));
        // Start from a look no case shows.
        const auto slot = static_cast<std::uint8_t>(c.slot);
        if (c.slot == 0) {
            ASSERT_EQ(TurnOnRGBLights(slot, 1, 2, 3), kLightSuccess);
        } else {
            ASSERT_EQ(TurnOnBlueLight(slot), kLightSuccess);
        }
        const std::size_t before = outputs(c.slot).size();
        OrventDevices& l = light(c.slot);
        l.SetlightColor(c.colour);
        l.SetlightColorRGB("10,20,30");
        if (c.legacyVariant) {
            l.UpdateDovovIdazaColorForKelsaDevices1020();
        } else {
            l.UpdateDovovIdazaColor();
        }
        const LightShow s = show(c.slot);
        if (c.nothing) {
            EXPECT_EQ(outputs(c.slot).size(), before);
            continue;
        }
        if (c.off) {
            EXPECT_FALSE(s.on);
        }
        if (c.rgb) {
            EXPECT_TRUE(s.on);
            EXPECT_EQ(rgbOf(s), *c.rgb);
        }
        if (c.code) {
            EXPECT_EQ(s.colourCode, c.code);
        }
    }
}

// Names the one thing that changed between two looks of a light.
std::string changeBetween(const LightShow& a, const LightShow& b) {
    std::string out;
    if (a.playing != b.playing) out += b.playing ? "play " : "stop music ";
    if (a.repeating != b.repeating) out += b.repeating ? "repeat " : "clear repeat ";
    if (a.muted != b.muted) out += b.muted ? "mute " : "unmute ";
    if (a.flashing != b.flashing) out += b.flashing ? "flash " : "stop flash ";
    if (a.dimmed != b.dimmed) out += b.dimmed ? "dim " : "clear dim ";
    if (a.on != b.on) out += b.on ? "on " : "off ";
    if (!out.empty()) out.pop_back();
    return out;
}

std::vector<std::string> changesAfter(const std::vector<hid::sim::RecordedReport>& reports,
                                      std::size_t from) {
    std::vector<std::string> changes;
    std::vector<hid::sim::RecordedReport> prefix(reports.begin(), reports.begin() + static_cast<long>(from));
    LightShow previous = hid::sim::DecodeLightShow(prefix);
    for (std::size_t i = from; i < reports.size(); ++i) {
        prefix.push_back(reports[i]);
        const LightShow next = hid::sim::DecodeLightShow(prefix);
        changes.push_back(changeBetween(previous, next));
        previous = next;
    }
    return changes;
}

TEST_F(LightModel, ResetOrderFollowsTheModelFamily) {
    plugLights({4, 3, 10, 12});
    for (std::size_t slot = 0; slot < 4; ++slot) {
        OrventDevices& l = light(slot);
        const auto s = static_cast<std::uint8_t>(slot);
        (void)TurnOnRedLight(s);
        (void)SetLightDim(s);
        (void)StartLightFlash(s);
        (void)SelectMusicToPlay(s, 3);
        (void)StartMusicPlay(s);
        (void)SetMusicRepeat(s);
        const std::size_t before = outputs(slot).size();
        l.ResetDovovidaza();
        std::vector<std::string> expected;
        if (slot == 0) {
            expected = {"stop music", "clear repeat", "mute", "stop flash", "clear dim", "off"};
        } else if (slot == 1) {
            expected = {"stop flash", "clear dim", "off"};
        }
        EXPECT_EQ(changesAfter(outputs(slot), before), expected) << "slot " << slot;
    }
}

TEST_F(LightModel, CommandsOutsideTheCapabilitySetsSendNothing) {
    plugLights({10, 11, 12, 3});
    for (std::size_t slot = 0; slot < 4; ++slot) {
        OrventDevices& l = light(slot);
        const std::size_t before = outputs(slot).size();
        l.SelectLightFlashSpeed(2);
        l.StartLightFlash();
        l.SetLightDim();
        l.ClearLightDim();
        l.StopLightFlash();
        l.SelectMusicToPlay(3);
        l.SetMusicVolume(5);
        l.ClearVolumeMute();
        l.StartMusicPlay();
        l.SetMusicRepeat();
        l.SetVolumeMute();
        l.StopMusicPlay();
        l.ClearMusicRepeat();
        l.ResetDovovidaza();
        const std::size_t sent = outputs(slot).size() - before;
        if (slot < 3) {
            EXPECT_EQ(sent, 0u) << "type " << int(l.byDeviceType());
        } else {
            // The flash-capable light takes flash and dim, but no sound.
            EXPECT_GT(sent, 0u);
            EXPECT_EQ(show(slot).tune, 0);
            EXPECT_FALSE(show(slot).muted);
        }
    }
}

TEST_F(LightModel, MutedLightsAreNotUnmuted) {
    plugLights({4});
    mainUi.muted = true;
    light().SetVolumeMute();
    EXPECT_TRUE(show().muted);
    const std::size_t before = outputs().size();
    light().ClearVolumeMute();
    EXPECT_EQ(outputs().size(), before);
    mainUi.muted = false;
    light().ClearVolumeMute();
    EXPECT_FALSE(show().muted);
}

// ---- Software blink

struct BlinkSpeed {
    const char* flashSpeed;
    std::vector<milliseconds> pauses;  // the pauses of one phase
};

TEST_F(LightBlink, LimitedRunMakesSixCyclesAtThePhaseOfTheSpeed) {
    plugLights({1});
    OrventDevices& l = light();
    const BlinkSpeed speeds[] = {
        {"Low", {milliseconds(825), milliseconds(330)}},
        {"Medium", {milliseconds(590)}},
        {"High", {milliseconds(330)}},
        {"", {milliseconds(330)}},
        {"Fast", {milliseconds(330)}},
    };
    for (const BlinkSpeed& speed : speeds) {
        SCOPED_TRACE(speed.flashSpeed);
        sim->clearReports();
        lightClock->clearSleeps();
        const Clock::Duration start = lightClock->now();
        Clock::Duration phase{0};
        for (auto p : speed.pauses) phase += p;

        l.SetflashSpeed(speed.flashSpeed);
        l.SetbStopBlinking(false);
        l.StartBlinkingThread(true, "TEAMS");
        l.WaitForBlinkingInProgress();

        const auto reports = outputs();
        ASSERT_EQ(reports.size(), 12u);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].time - start, phase * static_cast<long>(i)) << i;
            const LightShow s = hid::sim::DecodeLightShow({reports[i]});
            EXPECT_EQ(s.colourCode, i % 2 == 0 ? kType1Red : kType1Off) << i;
        }
        // The run ends with the off phase and its wait.
        EXPECT_EQ(lightClock->now() - start, phase * 12);
        const auto sleeps = lightClock->sleeps();
        ASSERT_EQ(sleeps.size(), 12 * speed.pauses.size());
        for (std::size_t i = 0; i < sleeps.size(); ++i) {
            EXPECT_EQ(sleeps[i].length, speed.pauses[i % speed.pauses.size()]) << i;
        }
        EXPECT_TRUE(l.bStopBlinking());
        EXPECT_FALSE(l.bBlinkingInProgress());
    }
}

TEST_F(LightBlink, StartWhileStopIsSetEndsAtOnce) {
    plugLights({1});
    OrventDevices& l = light();
    l.WaitForBlinkingInProgress();  // never blinked: returns at once
    ASSERT_TRUE(l.bStopBlinking());
    l.StartBlinkingThread(false, "SFB");
    l.WaitForBlinkingInProgress();
    EXPECT_TRUE(outputs().empty());
    EXPECT_FALSE(l.bBlinkingInProgress());
    EXPECT_TRUE(lightClock->sleeps().empty());
}

TEST_F(LightBlinkStepped, StopMidPhaseFinishesTheCycleAndNewSettingsShowNextPhase) {
    OrventDevices& l = blinkingLegacyLight("Medium", "TEAMS");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(show().colourCode, kType1Red);
    EXPECT_TRUE(l.bBlinkingInProgress());

    // New settings during the on phase: the next wait and the next on phase use them.
    l.SetlightColor("Green");
    l.SetflashSpeed("High");
    lightClock->advance(milliseconds(590));
    ASSERT_TRUE(waitForPauses(2));
    EXPECT_EQ(show().colourCode, kType1Off);
    EXPECT_EQ(lightClock->sleeps()[1].length, milliseconds(330));
    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(waitForPauses(3));
    EXPECT_EQ(show().colourCode, kType1Green);

    // A stop in the middle of the on phase lets the loop finish the phase, the off phase and
    // both waits.
    l.SetbStopBlinking(true);
    std::atomic<bool> waited{false};
    std::jthread& waiter = spawn([&] {
        l.WaitForBlinkingInProgress();
        waited = true;
    });
    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(waitForPauses(4));
    EXPECT_EQ(show().colourCode, kType1Off);
    EXPECT_FALSE(waited);
    EXPECT_TRUE(l.bBlinkingInProgress());
    lightClock->advance(milliseconds(330));
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(l.bBlinkingInProgress());
    EXPECT_EQ(outputs().size(), 4u);
    EXPECT_EQ(lightClock->sleeps().size(), 4u);
}

TEST_F(LightBlinkStepped, SecondStartJoinsTheRunningLoopFirst) {
    OrventDevices& l = blinkingLegacyLight("Medium", "TEAMS");
    ASSERT_FALSE(HasFailure());

    // A caller that skips the stop order: the start returns at once, and the new loop begins
    // after the cycle in progress. Each step ends one pause; the next one, of whichever loop, must
    // begin alone.
    l.StartBlinkingThread(false, "MANUAL");
    for (std::size_t pauses = 2; pauses <= 6; ++pauses) {
        lightClock->advance(milliseconds(590));
        ASSERT_TRUE(waitForPauses(pauses));
        EXPECT_EQ(lightClock->sleepersNow(), 1u) << "pause " << pauses;
    }

    // On and off strictly alternate: the first loop ended its cycle dark before the second lit
    // the light again.
    const auto reports = outputs();
    ASSERT_GE(reports.size(), 3u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(hid::sim::DecodeLightShow({reports[i]}).colourCode, i % 2 == 0 ? kType1Red : kType1Off)
            << i;
    }
    // The new loop keeps blinking.
    EXPECT_FALSE(l.bStopBlinking());
    EXPECT_TRUE(l.bBlinkingInProgress());
}

TEST_F(LightBlinkStepped, LegacyResetStopsTheBlinkThenTurnsOff) {
    OrventDevices& l = blinkingLegacyLight("High", "SFB");
    ASSERT_FALSE(HasFailure());

    std::jthread& reset = spawn([&] { l.ResetDovovidaza(); });
    ASSERT_TRUE(eventually([&] { return l.bStopBlinking(); }));
    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(waitForPauses(2));
    lightClock->advance(milliseconds(330));
    reset.join();

    EXPECT_FALSE(l.bBlinkingInProgress());
    std::vector<std::optional<std::uint8_t>> codes;
    for (const auto& r : outputs()) codes.push_back(hid::sim::DecodeLightShow({r}).colourCode);
    // On, the loop's own off phase, then the reset's off; nothing after.
    EXPECT_EQ(codes, (std::vector<std::optional<std::uint8_t>>{kType1Red, kType1Off, kType1Off}));
    EXPECT_EQ(lightClock->sleeps().size(), 2u);
}

TEST_F(LightBlinkStepped, BoundedWaitGivesUpOnALoopThatDoesNotEndAndLogsIt) {
    OrventDevices& l = blinkingLegacyLight("High", "SFB");
    ASSERT_FALSE(HasFailure());

    // The loop is held in its pause, so the stop cannot take effect within the bound.
    l.SetbStopBlinking(true);
    EXPECT_FALSE(l.WaitForBlinkingInProgressFor(milliseconds(0)));
    std::ifstream log(sharedDebugLog().logFile());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("blink loop of light 0 did not stop"), std::string::npos);

    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(waitForPauses(2));
    lightClock->advance(milliseconds(330));
    EXPECT_TRUE(l.WaitForBlinkingInProgressFor());
    EXPECT_FALSE(l.bBlinkingInProgress());
}

}  // namespace

namespace {

using LightIdentification = DevicesFixture;

// Two Identifies overlapping on one light: the light stays out of status updates until the last
// one ends, and a stray end never counts below zero.
TEST_F(LightIdentification, ModeIsCountedPerLight) {
    OrventDevices light(mainUi, sources, *lightClock, TestLocalize);
    light.Init();
    light.SetbIdentificationMode(false);
    EXPECT_FALSE(light.bIdentificationMode());
    light.SetbIdentificationMode(true);
    light.SetbIdentificationMode(true);
    light.SetbIdentificationMode(false);
    EXPECT_TRUE(light.bIdentificationMode());
    light.SetbIdentificationMode(false);
    EXPECT_FALSE(light.bIdentificationMode());
    light.SetbIdentificationMode(true);
    light.Init();
    EXPECT_FALSE(light.bIdentificationMode());
}

// ---- The light's worker, as the program uses it: a call hands its work over and returns, work
// for one light keeps its order and its pauses, and two lights run side by side.

class LightWorkers : public SteppedDevicesFixture {
protected:
    LightWorkers() { handoff = LightWorker::Handoff::Return; }

    // A legacy light in slot 0, lit red in the first pause of its endless blink.
    OrventDevices& blinkingRed(const char* flashSpeed, milliseconds firstPause) {
        plugLights({1});
        OrventDevices& l = light(0);
        l.SetflashSpeed(flashSpeed);
        l.SetbStopBlinking(false);
        l.StartBlinkingThread(false, "TEAMS");
        EXPECT_TRUE(lightClock->waitForSleepBegun(firstPause));
        return l;
    }
    // Moves the light's time on by d, to the end of its pause, and waits for its next pause.
    bool advanceToPause(milliseconds d, milliseconds next) {
        lightClock->advance(d);
        return lightClock->waitForSleepBegun(next);
    }
};

TEST_F(LightWorkers, CallersReturnWhileTheLightPausesAndTwoLightsRunSideBySide) {
    plugLights({4, 4});
    OrventDevices& toning = light(0);
    OrventDevices& other = light(1);

    // A tone played once: start, the light's pause, stop. The caller is back before the pause ends.
    toning.StartMusicPlay();
    toning.Pause(milliseconds(300));
    toning.StopMusicPlay();
    ASSERT_TRUE(lightClock->waitForSleepers(1));
    EXPECT_TRUE(show(0).playing);
    EXPECT_FALSE(toning.WaitForLightWork(milliseconds(20))) << "the pause is still running";

    // The other light is not held up by it.
    other.TurnOnRedLight();
    ASSERT_TRUE(other.WaitForLightWork(std::chrono::seconds(5)));
    EXPECT_TRUE(show(1).on);
    EXPECT_TRUE(show(0).playing);

    lightClock->advance(milliseconds(300));
    ASSERT_TRUE(toning.WaitForLightWork(std::chrono::seconds(5)));
    EXPECT_FALSE(show(0).playing);
    const auto reports = outputs(0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].time - reports[0].time, milliseconds(300));
}

// A stop followed at once by new work: nobody waits for the blink loop, and the new colour still
// comes after the cycle in progress has ended dark.
TEST_F(LightWorkers, WorkAfterAStopFollowsTheBlinkCycleInProgress) {
    plugLights({1});
    OrventDevices& l = light(0);
    l.SetflashSpeed("High");
    l.SetlightColor("Red");
    l.SetbStopBlinking(false);
    l.StartBlinkingThread(false, "TEAMS");
    ASSERT_TRUE(waitForPauses(1));  // lit, in its first phase

    l.SetbStopBlinking(true);
    l.SetlightColor("Green");
    l.UpdateDovovIdazaColor();
    EXPECT_EQ(outputs().size(), 1u) << "the colour waits for the cycle";

    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(waitForPauses(2));
    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(l.WaitForLightWork(std::chrono::seconds(5)));
    ASSERT_TRUE(l.WaitForBlinkingInProgressFor(std::chrono::seconds(5)));
    const auto reports = outputs();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(hid::sim::DecodeLightShow({reports[0]}).colourCode, kType1Red);
    EXPECT_EQ(hid::sim::DecodeLightShow({reports[1]}).colourCode, kType1Off);
    EXPECT_EQ(hid::sim::DecodeLightShow({reports[2]}).colourCode, kType1Green);
    EXPECT_FALSE(l.bBlinkingInProgress());
}

using CodesAndTimes = std::vector<std::pair<std::optional<std::uint8_t>, Clock::Duration>>;

// What a legacy light was sent, as (colour code, time since the first report).
CodesAndTimes CodesAndTimesOf(const std::vector<hid::sim::RecordedReport>& reports) {
    CodesAndTimes seen;
    for (const auto& r : reports)
        seen.emplace_back(hid::sim::DecodeLightShow({r}).colourCode, r.time - reports.front().time);
    return seen;
}

// A preview on a blinking light (a colour chosen on the page) shows at once, in the middle of a
// phase, and the loop keeps its beat: the off phase comes when it was due and the next on phase
// shows the new colour.
TEST_F(LightWorkers, APreviewShowsAtOnceAndTheBlinkKeepsItsPhases) {
    OrventDevices& l = blinkingRed("Low", milliseconds(825));  // lit red, in its first pause
    ASSERT_FALSE(HasFailure());

    l.SetlightColor("Green");
    l.UpdateDovovIdazaColor();
    ASSERT_TRUE(eventually([&] { return outputs().size() == 2; }))
        << "the preview waited for the blink cycle";
    ASSERT_TRUE(advanceToPause(milliseconds(825), milliseconds(330)));
    ASSERT_TRUE(advanceToPause(milliseconds(330), milliseconds(825)));  // dark
    // A preview in the off phase lights the light until the next on phase.
    l.SetlightColor("Yellow");
    l.UpdateDovovIdazaColor();
    ASSERT_TRUE(eventually([&] { return outputs().size() == 4; }));
    ASSERT_TRUE(advanceToPause(milliseconds(825), milliseconds(330)));
    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(eventually([&] { return outputs().size() == 5; }));

    EXPECT_EQ(CodesAndTimesOf(outputs()), (CodesAndTimes{{kType1Red, milliseconds(0)},
                                                         {kType1Green, milliseconds(0)},
                                                         {kType1Off, milliseconds(1155)},
                                                         {kType1Yellow, milliseconds(1155)},
                                                         {kType1Yellow, milliseconds(2310)}}));
}

// The light gets its reports in the order they were asked for: previews during a phase one after
// the other, while work asked for after a stop follows the end of the cycle in progress, as a
// stop's wait for the blink loop makes it, even when a new blink clears the stop meanwhile.
TEST_F(LightWorkers, ReportsKeepTheOrderOfTheRequests) {
    OrventDevices& l = blinkingRed("High", milliseconds(330));  // lit red, in its first pause
    ASSERT_FALSE(HasFailure());

    for (const char* colour : {"Green", "Yellow", "Red", "Green"}) {
        l.SetlightColor(colour);
        l.UpdateDovovIdazaColor();
    }
    ASSERT_TRUE(eventually([&] { return outputs().size() == 5; }))
        << "the previews waited for the blink cycle";
    l.SetbStopBlinking(true);
    l.SetlightColor("Yellow");
    l.UpdateDovovIdazaColor();
    ASSERT_TRUE(l.StartBlinkingThreadUnlessStopped(l.blinkStopCount(), "TEAMS"));

    // The rest of the cycle, then the work after the stop, then the new loop's on phase.
    ASSERT_TRUE(advanceToPause(milliseconds(330), milliseconds(330)));
    EXPECT_EQ(outputs().size(), 6u) << "work after a stop went ahead of the cycle";
    lightClock->advance(milliseconds(330));
    ASSERT_TRUE(eventually([&] { return outputs().size() == 8; }));
    EXPECT_EQ(CodesAndTimesOf(outputs()), (CodesAndTimes{{kType1Red, milliseconds(0)},
                                                         {kType1Green, milliseconds(0)},
                                                         {kType1Yellow, milliseconds(0)},
                                                         {kType1Red, milliseconds(0)},
                                                         {kType1Green, milliseconds(0)},
                                                         {kType1Off, milliseconds(330)},
                                                         {kType1Yellow, milliseconds(660)},
                                                         {kType1Yellow, milliseconds(660)}}));
}

// The worker's end: what is queued still runs (a final reset must reach the light), and a worker
// that ends as soon as it starts does not miss its stop.
TEST(LightWorker, EndsAfterRunningOutItsQueueEvenRightAfterItsStart) {
    int ran = 0;
    {
        LightWorker worker;
        for (int i = 0; i < 100; ++i) worker.post([&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 100);
    for (int i = 0; i < 2000; ++i) LightWorker{};
}

}  // namespace
