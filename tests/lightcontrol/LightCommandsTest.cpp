/*
 * Drives the light commands against a simulated HID bus through LightFixture. discover() lists the
 * plugged lights into slots, each command names a slot, and the simulator records every report and
 * the state the light ends up showing. The tests cover refused slots, each model's levels for
 * named colours, legacy colour codes, commands a type does not take, control bits set in place,
 * state kept per light, and reports not sent twice. They also cover retries and their pauses,
 * sends that end at once on unplug or denied access, and headset and name display reports.
 */
#include <functional>

#include "lightcontrol/LightFixture.h"
#include "lightcontrol/LightReports.h"

namespace {

using LightCommands = LightFixture;
using hid::sim::LightShow;

// Expected payload of an 8-byte light report built from three levels, a light-control byte and the
// two trailing bytes m1 and m2, which default to 0.
Bytes light8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t lc, std::uint8_t m1 = 0,
             std::uint8_t m2 = 0) {
    const auto report = BuildLightReport8({r, g, b, lc, m1, m2});
    return Bytes(report.begin(), report.end());
}

// Keeps only the payloads, so comparisons ignore the other fields of a recorded report such as its
// report ID.
std::vector<Bytes> bytesOf(const std::vector<hid::sim::RecordedReport>& reports) {
    std::vector<Bytes> out;
    for (const auto& r : reports) out.push_back(r.bytes);
    return out;
}

TEST_F(LightCommands, WithNoLightCountedEveryCommandAnswersBadSlot) {
    const std::vector<std::function<LightResult()>> commands = {
        [] { return TurnOnV30Light(0); },
        [] { return TurnOffV30Light(0); },
        [] { return SetRedColorBrightnessLevel(0, 1); },
        [] { return SetGreenColorBrightnessLevel(0, 1); },
        [] { return SetBlueColorBrightnessLevel(0, 1); },
        [] { return StartLightFlash(0); },
        [] { return StopLightFlash(0); },
        [] { return SelectLightFlashSpeed(0, 1); },
        [] { return SetLightDim(0); },
        [] { return ClearLightDim(0); },
        [] { return SelectMusicToPlay(0, 1); },
        [] { return StartMusicPlay(0); },
        [] { return StopMusicPlay(0); },
        [] { return SetMusicRepeat(0); },
        [] { return ClearMusicRepeat(0); },
        [] { return SetVolumeMute(0); },
        [] { return ClearVolumeMute(0); },
        [] { return SetMusicVolume(0, 3); },
        [] { return TurnOnRGBLights(0, 1, 2, 3); },
        [] { return TurnOnGreenLight(0); },
        [] { return TurnOnRedLight(0); },
        [] { return TurnOnMagentaLight(0); },
        [] { return TurnOnYellowLight(0); },
        [] { return TurnOnBlueLight(0); },
        [] { return TurnOnCyanLight(0); },
        [] { return TurnOnWhiteLight(0); },
        [] { return TurnOnOrangeLight(0); },
        [] { return TurnOffLight(0); },
    };
    // The light is plugged but not yet discovered, so the count is still zero and every command
    // must answer kLightBadArgument.
    sim->plugType(4);
    // Streaming i names the failing command by its place in the list.
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i](), kLightBadArgument) << i;
    EXPECT_EQ(discover(), 1);
    // Slots past the count, and past the table, are refused the same way.
    EXPECT_EQ(TurnOnRedLight(1), kLightBadArgument);
    EXPECT_EQ(StartLightFlash(255), kLightBadArgument);
    // No refused call reached the discovered light.
    EXPECT_TRUE(sim->outputsTo(sim->pluggedLights()[0]).empty());
}

TEST_F(LightCommands, NamedColoursComposeThePerModelLevels) {
    struct Case {
        DeviceTypeCode type;
        LightResult (*command)(std::uint8_t);
        std::uint8_t r, g, b;
    };
    // Levels depend on the model: white is 255, 125, 50 on type 6 but 200, 200, 200 on type 22.
    const Case cases[] = {
        {7, TurnOnRedLight, 128, 0, 0},      {21, TurnOnMagentaLight, 255, 0, 150},
        {6, TurnOnWhiteLight, 255, 125, 50}, {22, TurnOnWhiteLight, 200, 200, 200},
        {24, TurnOnGreenLight, 0, 200, 0},   {12, TurnOnOrangeLight, 255, 15, 0},
        {5, TurnOnYellowLight, 255, 60, 0},  {17, TurnOnBlueLight, 0, 0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Each case plugs, discovers, sends and unplugs, so its light is always alone in slot 0
        // and the next discovery again finds one.
        const std::string light = sim->plugType(c.type);
        ASSERT_EQ(discover(), 1);
        EXPECT_EQ(c.command(0), kLightSuccess);
        const LightShow show = sim->show(light);
        EXPECT_TRUE(show.on);
        EXPECT_EQ(show.red, c.r);
        EXPECT_EQ(show.green, c.g);
        EXPECT_EQ(show.blue, c.b);
        sim->unplug(light);
    }
}

TEST_F(LightCommands, LegacyLightsTakeColourCodes) {
    const std::string one = sim->plugType(1);
    const std::string two = sim->plugType(2);
    ASSERT_EQ(discover(), 2);
    EXPECT_EQ(TurnOnGreenLight(0), kLightSuccess);
    // Green on the first legacy light goes out as one 8-byte report.
    EXPECT_EQ(bytesOf(outputs(one)), (std::vector<Bytes>{{0x55, 0x53, 0x42, 0x43, 0, 0x40, 0x02, 0xDF}}));
    EXPECT_EQ(TurnOnOrangeLight(0), kLightNoDevice);
    EXPECT_EQ(TurnOnOrangeLight(1), kLightNoDevice);
    EXPECT_EQ(HIDSendKelsa30ControlCode(0, 1, 2, 3, 0, 0, 0), kLightNoDevice);
    EXPECT_EQ(SetRedColorBrightnessLevel(1, 9), kLightNoDevice);
    EXPECT_TRUE(outputs(two).empty());

    // The 64-byte light takes its off code twice; the second send's result is returned.
    EXPECT_EQ(TurnOffLight(1), kLightSuccess);
    ASSERT_EQ(outputs(two).size(), 2u);
    EXPECT_EQ(sim->show(two).colourCode, 0x73);
    // The next 50 set-report attempts fail, which uses up every try of the first send; the second
    // send succeeds at once, so 2 + 50 + 1 = 53 reports are recorded and the result is success.
    sim->failSetReport(two, 50, hid::errnoResult(32));  // the whole first send fails
    EXPECT_EQ(TurnOffLight(1), kLightSuccess);
    EXPECT_EQ(outputs(two).size(), 2u + 50u + 1u);
}

TEST_F(LightCommands, TypeTestsRefuseWithoutChangingOrSending) {
    const std::string rgb = sim->plugType(3);
    ASSERT_EQ(discover(), 1);
    EXPECT_EQ(HIDSendKelsaControlCode(0, 0xDF), kLightNoDevice);
    EXPECT_EQ(ClearTextOnNameDisplay(0), kLightNoDevice);
    EXPECT_EQ(SetTextStartOffsetOnNameDisplay(0, 3), kLightNoDevice);
    EXPECT_EQ(SendNameDisplayLightControlCommand(0, 1, 2, 3, 0), kLightNoDevice);
    EXPECT_EQ(StartMusicPlay(0), kLightNoDevice);  // type 3 plays no tunes
    // A refused command leaves the stored light bytes all zero.
    EXPECT_EQ(asDeviceInfo()[0].lightBytes, LightBytes{});
    EXPECT_TRUE(outputs(rgb).empty());
}

TEST_F(LightCommands, LightControlAndMusicBitsAreSetInPlace) {
    const std::string light = sim->plugType(4);
    ASSERT_EQ(discover(), 1);
    EXPECT_EQ(StartLightFlash(0), kLightSuccess);
    EXPECT_EQ(SetLightDim(0), kLightSuccess);
    EXPECT_EQ(SelectLightFlashSpeed(0, 3), kLightSuccess);
    // Flash is 0x04, dim 0x02 and speed 3 adds 0x20, giving 0x26.
    EXPECT_EQ(asDeviceInfo()[0].lightBytes.byLightControl, 0x04 | 0x02 | 0x20);
    // Choosing speed 1 replaces the 0x20 bit with 0x08 and keeps flash and dim, so 0x26 becomes
    // 0x0E.
    EXPECT_EQ(SelectLightFlashSpeed(0, 1), kLightSuccess);
    EXPECT_EQ(asDeviceInfo()[0].lightBytes.byLightControl, 0x04 | 0x02 | 0x08);

    EXPECT_EQ(SetVolumeMute(0), kLightSuccess);
    EXPECT_EQ(SetMusicVolume(0, 0), kLightSuccess);
    EXPECT_EQ(SelectMusicToPlay(0, 17), kLightSuccess);
    EXPECT_EQ(StartMusicPlay(0), kLightSuccess);
    EXPECT_EQ(SetMusicRepeat(0), kLightSuccess);
    const LightShow show = sim->show(light);
    EXPECT_TRUE(show.muted);  // volume 0 leaves the mute bit alone
    EXPECT_EQ(show.tune, 1);
    EXPECT_TRUE(show.playing);
    EXPECT_TRUE(show.repeating);
    EXPECT_TRUE(show.flashing);
    EXPECT_TRUE(show.dimmed);
    // The last speed chosen, 1, is the one shown.
    EXPECT_EQ(show.flashSpeed, 1);
}

TEST_F(LightCommands, BytesStayWithTheirLight) {
    const std::string a = sim->plugType(4);
    const std::string b = sim->plugType(4);
    ASSERT_EQ(discover(), 2);
    EXPECT_EQ(TurnOnRedLight(0), kLightSuccess);
    EXPECT_EQ(StartMusicPlay(0), kLightSuccess);
    EXPECT_EQ(StartLightFlash(1), kLightSuccess);
    // The second light flashes dark and silent, not red and ringing.
    EXPECT_EQ(bytesOf(outputs(b)), (std::vector<Bytes>{light8(0, 0, 0, 0x04)}));
    EXPECT_FALSE(sim->show(a).flashing);

    // Turning slot 0 off and dimming slot 1 must each touch only their own light.
    EXPECT_EQ(TurnOffLight(0), kLightSuccess);
    EXPECT_EQ(SetLightDim(1), kLightSuccess);
    EXPECT_TRUE(sim->show(b).on);
    EXPECT_FALSE(sim->show(a).on);
}

TEST_F(LightCommands, EqualReportIsNotSentTwiceToOneSlot) {
    const std::string a = sim->plugType(13);
    const std::string b = sim->plugType(13);
    ASSERT_EQ(discover(), 2);
    EXPECT_EQ(HIDSendKelsa30ControlCode(0, 255, 0, 128, 0x04, 0x15, 0x83), kLightSuccess);
    EXPECT_EQ(HIDSendKelsa30ControlCode(0, 255, 0, 128, 0x04, 0x15, 0x83), kLightSuccess);
    EXPECT_EQ(HIDSendKelsa30ControlCode(1, 255, 0, 128, 0x04, 0x15, 0x83), kLightSuccess);
    // Two equal calls to slot 0 send once: levels 255, 0, 128 go out as 0xFF, 0x80, 0x00, then the
    // three control bytes, then 0xFF, 0x22.
    EXPECT_EQ(bytesOf(outputs(a)), (std::vector<Bytes>{{0xFF, 0x80, 0x00, 0x04, 0x15, 0x83, 0xFF, 0x22}}));
    // Slot 1 gets its own send, since what was last sent is remembered per slot.
    EXPECT_EQ(outputs(b).size(), 1u);

    // Composing the colour the light already shows sends nothing.
    EXPECT_EQ(TurnOnRGBLights(0, 10, 20, 30), kLightSuccess);
    // Count after the first compose, so the repeat can be checked to add nothing.
    const std::size_t sent = outputs(a).size();
    EXPECT_EQ(TurnOnRGBLights(0, 10, 20, 30), kLightSuccess);
    EXPECT_EQ(outputs(a).size(), sent);

    // A discovery forgets what was sent: the light may have been replugged or woken up dark.
    ASSERT_EQ(discover(), 2);
    EXPECT_EQ(HIDSendKelsa30ControlCode(0, 255, 0, 128, 0x04, 0x15, 0x83), kLightSuccess);
    // The same report as before is sent again after the discovery.
    EXPECT_EQ(outputs(a).size(), sent + 1);
}

TEST_F(LightCommands, FailedReportIsTriedFiftyTimesAndAgainLater) {
    const std::string light = sim->plugType(4);
    ASSERT_EQ(discover(), 1);
    clock->advance(LightControlLibrary::kAttemptPause);  // the discovery's unique-ID pause has passed
    // Clearing the recorded sleeps leaves only the command's own pauses to count.
    clock->clearSleeps();
    sim->failSetReport(light, 50, hid::errnoResult(71));
    EXPECT_EQ(StartLightFlash(0), hid::errnoResult(71));
    EXPECT_EQ(outputs(light).size(), 50u);
    // 50 attempts have 49 gaps between them, so there are 49 pauses and none after the final
    // failure.
    EXPECT_EQ(pausesOf(std::chrono::milliseconds(10)), 49u);
    EXPECT_FALSE(sim->show(light).flashing);

    // The failed report was not recorded as sent, so asking again sends it.
    clock->clearSleeps();
    sim->failSetReport(light, 2, hid::errnoResult(71));
    EXPECT_EQ(StartLightFlash(0), kLightSuccess);
    // The 50 earlier reports plus two failures and the success.
    EXPECT_EQ(outputs(light).size(), 53u);
    EXPECT_EQ(pausesOf(std::chrono::milliseconds(10)), 3u);  // the successful attempt pauses too
    EXPECT_TRUE(sim->show(light).flashing);
}

TEST_F(LightCommands, UnpluggedLightEndsTheAttemptsAtOnce) {
    const std::string light = sim->plugType(5);
    ASSERT_EQ(discover(), 1);
    sim->unplug(light);  // the removal notice has not run yet
    EXPECT_EQ(TurnOnRGBLights(0, 1, 2, 3), hid::kDeviceGone);
    // Only one report reached the light: kDeviceGone is not retried.
    EXPECT_EQ(sim->reportsTo(light).size(), 1u);
}

// A light that can no longer be opened (its access was taken away) ends the attempts at once, as
// an unplugged one does: one report, no pause.
TEST_F(LightCommands, AccessDeniedEndsTheAttemptsAtOnce) {
    const std::string light = sim->plugType(4);
    ASSERT_EQ(discover(), 1);
    clock->advance(LightControlLibrary::kAttemptPause);  // the discovery's unique-ID pause has passed
    // Both error numbers must end the send after one try.
    for (const hid::Result denied : {hid::errnoResult(13), hid::errnoResult(1)}) {
        sim->clearReports();
        clock->clearSleeps();
        sim->failSetReport(light, 50, denied);
        EXPECT_EQ(StartLightFlash(0), denied);
        EXPECT_EQ(outputs(light).size(), 1u);
        EXPECT_EQ(clock->sleeps().size(), 0u) << "returns after one try";
        // Failures are cleared and the flash stopped, so the next error number starts from a light
        // that takes reports and is not flashing.
        sim->failSetReport(light, 0);
        EXPECT_EQ(StopLightFlash(0), kLightSuccess);
    }
}

TEST_F(LightCommands, HeadsetAndNameDisplayReports) {
    const std::string headset = sim->plugType(9);
    const std::string plate = sim->plugType(17);
    ASSERT_EQ(discover(), 2);
    // Dropping discovery's reports leaves only this test's sends to count.
    sim->clearReports();

    EXPECT_EQ(TurnOnRGBLights(0, 1, 2, 3), kLightSuccess);
    const auto sent = outputs(headset);
    ASSERT_EQ(sent.size(), 4u);  // every step is sent: no suppression for headset lights
    EXPECT_EQ(sent.back().reportId, 5);
    // The levels 1, 2, 3 appear in the last report, ID 5, as 1, 3, 2 at byte indexes 7 to 9.
    EXPECT_EQ(sent.back().bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 1, 3, 2, 0, 0, 0, 0, 0}));

    EXPECT_EQ(TurnOnRGBLights(1, 0x10, 0x20, 0x30), kLightSuccess);
    EXPECT_EQ(outputs(plate).size(), 8u);  // four light-control pairs
    EXPECT_EQ(hid::sim::DescribeNameDisplayReport(outputs(plate)[6].bytes), "08");
    // The final pair: a report described as 08, then one carrying the levels in reverse order
    // after 01.
    EXPECT_EQ(hid::sim::DescribeNameDisplayReport(outputs(plate)[7].bytes), "01 30 20 10");
    EXPECT_EQ(sim->show(plate).red, 0x10);

    EXPECT_EQ(SetTextStartOffsetOnNameDisplay(1, 25), kLightSuccess);
    EXPECT_EQ(ClearTextOnNameDisplay(1), kLightSuccess);
    // Starting from 5 shows the call really writes 0.
    std::uint32_t id = 5;
    EXPECT_EQ(GetNameDisplayDeviceUniqueId(1, &id), kLightSuccess);
    EXPECT_EQ(id, 0u);
    const LightShow show = sim->show(plate);
    EXPECT_EQ(show.textStartOffset, 25);
    EXPECT_EQ(show.clears, 1);
    EXPECT_EQ(show.uniqueIdRequests, 1);
    // Slot 2 lies past the two discovered lights.
    EXPECT_EQ(ClearTextOnNameDisplay(2), kLightBadArgument);
}

}  // namespace
