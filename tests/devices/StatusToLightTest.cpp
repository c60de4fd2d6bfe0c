// The case table names only the fields each case checks; the rest stay unset on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <optional>
#include <string>
#include <vector>

#include "devices/DevicesFixture.h"
#include "lightcontrol/NamedColours.h"

namespace {

using hid::sim::LightShow;
using Rgb = std::array<std::uint8_t, 3>;
using Cell = std::optional<std::string>;
using Member = void (OrventDevices::*)(std::string_view);

// Builds a StatusLook from its seven cells in this order, so index 0 is enabled, 2 flash, 3
// brightness, 4 tone, 5 volume and 6 ring mode, which is the order the with lambda below relies
// on. An absent cell (an empty optional) and an empty string are different inputs, and the case
// table tests both.
StatusLook row(Cell enabled, Cell colour, Cell flash, Cell brightness, Cell tone, Cell volume,
               Cell ringMode) {
    return {enabled, colour, flash, brightness, tone, volume, ringMode};
}

// Resolves a source code to the update member under test. Any code not listed, "MANUAL" included,
// falls through to UpdateKelsaForManualStatus.
Member memberOf(const std::string& code) {
    if (code == "SFB") return &OrventDevices::UpdateKelsaForSfbStatus;
    if (code == "TEAMS") return &OrventDevices::UpdateKelsaForTeamsStatus;
    if (code == "CJAB") return &OrventDevices::UpdateKelsaForCjabStatus;
    if (code == "IVES") return &OrventDevices::UpdateKelsaForIVESStatus;
    if (code == "DEXA") return &OrventDevices::UpdateKelsaForDexaStatus;
    if (code == "ZOOM") return &OrventDevices::UpdateKelsaForZoomStatus;
    return &OrventDevices::UpdateKelsaForManualStatus;
}

// What the light shows after the update; unset members are not checked.
struct Expect {
    // Checked by comparing the report count and the lightColor, flashSpeed and selectMusic
    // settings before and after the call. It is checked independently of the members below.
    bool unchanged = false;  // no report sent and no setting field changed
    // Each set member is compared with the LightShow decoded after the update. selectMusic is
    // compared with the device's own selectMusic() instead.
    std::optional<Rgb> rgb;
    std::optional<bool> on, dimmed, flashing;
    std::optional<int> speed;
    std::optional<int> tune, volume;
    std::optional<bool> playing, repeating, muted;
    std::optional<std::string> selectMusic;
};

// One table row. code picks the update member, status is the word passed to it, look is stored for
// that code and status, and manual is stored as the manual look. The rest set up the light and
// main window before the call: by default a type-4 light connected to TEAMS, with sound updates on
// and every mode off.
struct Case {
    std::string name;
    std::string code;
    std::string status;
    StatusLook look{};
    ManualLook manual{};
    Expect expect;
    DeviceTypeCode type = 4;
    std::string connected = "TEAMS";
    bool updateSound = true;
    bool diagnostics = false, identification = false, sleeping = false, muted = false;
};

// Both are computed with 4 as the level argument, matching the default Case::type. The type-3 case
// computes its red with 3 instead.
const Rgb kRed = *NamedColourLevels(NamedColour::Red, 4);
const Rgb kGreen = *NamedColourLevels(NamedColour::Green, 4);

// Each case runs on a light freshly primed with the Teams Online look. Fields a case leaves unset
// therefore show what an update keeps from that earlier look.
class StatusToLight : public DevicesFixture {
protected:
    // A fresh light of this type that shows the Teams "Online" look: green, dimmed, slow flash,
    // tune 14 repeating at level 2.
    void freshPrimedLight(DeviceTypeCode type) {
        // Unplugs every light of the previous case so that light() refers to the single new light
        // of the requested type.
        for (const auto& id : identities) sim->unplug(id);
        identities.clear();
        lights.clear();
        plugLights({type});
        // This primed look is what several cases fall back on. "sound not yet" expects tune 14 at
        // volume 2 (Ding at 25 %), "dim" and "no brightness" expect dimmed, and "unknown flash"
        // and "all setting cells absent" expect speed 1 (Low) and green.
        sources.setRow("TEAMS", "Online", 0, row("Yes", "Green", "Low", "Dim", "Ding", "25 %", "Repeat"));
        // The connection and sound update are on here so the Online look, its tune included,
        // really reaches the light. The case under test sets its own values afterwards.
        light().SetConnectedApplication("TEAMS");
        light().SetbUpdateKelsaSound(true);
        light().UpdateKelsaForTeamsStatus("Online");
    }
};

TEST_F(StatusToLight, StatusesShowTheirConfiguredLook) {
    // Red, High, Full, Crystal, 50 % and Repeat map to the busyLook numbers below: speed 3, tune
    // 4, volume 5, lit, not dimmed and repeating.
    const StatusLook busy = row("Yes", "Red", "High", "Full", "Crystal", "50 %", "Repeat");
    const Expect unchanged{.unchanged = true};
    const Expect busyLook{.rgb = kRed,
                          .on = true,
                          .dimmed = false,
                          .flashing = true,
                          .speed = 3,
                          .tune = 4,
                          .volume = 5,
                          .playing = true,
                          .repeating = true,
                          .muted = false};
    // The light parts of the busy row still apply, but no tune plays and the light is muted. No
    // Tone, 0 % and ring mode Off all lead here.
    const Expect silenced{
        .rgb = kRed, .dimmed = false, .flashing = true, .speed = 3, .playing = false, .muted = true};
    // Offline turns the light and sound off whatever row exists. The Offline cases store no row at
    // all.
    const Expect reset{
        .on = false, .dimmed = false, .flashing = false, .playing = false, .repeating = false, .muted = true};
    // Copies the busy row and replaces one cell, indexed in row() order. For example, with(5, "0
    // %") keeps everything but the volume.
    auto with = [&](int cell, Cell value) {
        StatusLook l = busy;
        l[static_cast<std::size_t>(cell)] = std::move(value);
        return l;
    };

    // Only the exact word "Yes" enables a row: "No", "", absent, "yes" and "YES" all leave the
    // light unchanged. The pairs InMeeting/TEAMS, Online/DEXA, Busy/ZOOM and IncomingCall/SFB also
    // change nothing, even with an enabled busy row stored for them. Diagnostics, identification
    // and sleep block any update, Offline included.
    std::vector<Case> cases = {
        {.name = "enabled row", .code = "TEAMS", .status = "Busy", .look = busy, .expect = busyLook},
        {.name = "same words, other member",
         .code = "SFB",
         .status = "Busy",
         .look = busy,
         .expect = {.rgb = kRed, .flashing = true, .speed = 3, .playing = true},
         .connected = "SFB"},
        {.name = "Enabled No", .code = "TEAMS", .status = "Busy", .look = with(0, "No"), .expect = unchanged},
        {.name = "Enabled empty",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(0, ""),
         .expect = unchanged},
        {.name = "Enabled absent",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(0, {}),
         .expect = unchanged},
        {.name = "Enabled yes",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(0, "yes"),
         .expect = unchanged},
        {.name = "Enabled YES",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(0, "YES"),
         .expect = unchanged},
        {.name = "InMeeting to Teams",
         .code = "TEAMS",
         .status = "InMeeting",
         .look = busy,
         .expect = unchanged},
        {.name = "Online to the hub", .code = "DEXA", .status = "Online", .look = busy, .expect = unchanged},
        {.name = "Busy to Zoom", .code = "ZOOM", .status = "Busy", .look = busy, .expect = unchanged},
        {.name = "IncomingCall to Sfb",
         .code = "SFB",
         .status = "IncomingCall",
         .look = busy,
         .expect = unchanged},
        {.name = "Busy to manual", .code = "MANUAL", .status = "Busy", .expect = unchanged},
        {.name = "empty status", .code = "TEAMS", .status = "", .look = busy, .expect = unchanged},
        {.name = "Offline", .code = "TEAMS", .status = "Offline", .expect = reset},
        {.name = "Offline to the hub", .code = "DEXA", .status = "Offline", .expect = reset},
        {.name = "Offline to manual", .code = "MANUAL", .status = "Offline", .expect = reset},
        {.name = "diagnostics",
         .code = "TEAMS",
         .status = "Busy",
         .look = busy,
         .expect = unchanged,
         .diagnostics = true},
        {.name = "identification",
         .code = "TEAMS",
         .status = "Offline",
         .expect = unchanged,
         .identification = true},
        {.name = "asleep",
         .code = "TEAMS",
         .status = "Busy",
         .look = busy,
         .expect = unchanged,
         .sleeping = true},
        // Before a connection's light update reached it, a sound light gets no sound command,
        // not even a stop: the tune of the earlier look goes on.
        {.name = "sound not yet",
         .code = "TEAMS",
         .status = "Busy",
         .look = busy,
         .expect = {.rgb = kRed,
                    .dimmed = false,
                    .flashing = true,
                    .speed = 3,
                    .tune = 14,
                    .volume = 2,
                    .playing = true,
                    .repeating = true},
         .updateSound = false},
        {.name = "no tone",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(4, "No Tone"),
         .expect = silenced},
        {.name = "0 %", .code = "TEAMS", .status = "Busy", .look = with(5, "0 %"), .expect = silenced},
        {.name = "ring mode off",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(6, "Off"),
         .expect = silenced},
        {.name = "main window muted",
         .code = "TEAMS",
         .status = "Busy",
         .look = busy,
         .expect = {.tune = 4, .volume = 5, .playing = true, .muted = true},
         .muted = true},
        {.name = "NOAPP",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(5, "75 %"),
         .expect = {.tune = 1, .volume = 2, .playing = true},
         .connected = "NOAPP"},
        {.name = "other code only",
         .code = "TEAMS",
         .status = "Busy",
         .look = busy,
         .expect = {.tune = 1, .volume = 2, .playing = true},
         .connected = "SFB,ZOOM"},
        {.name = "unknown ring mode",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(6, "Loop"),
         .expect = {.tune = 4, .volume = 5, .playing = false}},
        {.name = "play once",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(6, "Play Once"),
         .expect = {.tune = 4, .volume = 5, .playing = false, .repeating = false}},
        {.name = "no brightness keeps the dim",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(3, "No Brightness"),
         .expect = {.dimmed = true}},
        {.name = "dim",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(3, "Dim"),
         .expect = {.dimmed = true}},
        {.name = "unknown flash keeps the speed",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(2, "Sparkle"),
         .expect = {.rgb = kRed, .flashing = true, .speed = 1}},
        {.name = "no flash",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(2, "No Flash"),
         .expect = {.rgb = kRed, .on = true, .flashing = false}},
        {.name = "all setting cells absent",
         .code = "TEAMS",
         .status = "Busy",
         .look = row("Yes", {}, {}, {}, {}, {}, {}),
         .expect = {.rgb = kGreen,
                    .dimmed = true,
                    .flashing = true,
                    .speed = 1,
                    .tune = 1,
                    .volume = 2,
                    .playing = false}},
        {.name = "not a sound light",
         .code = "TEAMS",
         .status = "Busy",
         .look = busy,
         .expect = {.rgb = *NamedColourLevels(NamedColour::Red, 3),
                    .flashing = true,
                    .speed = 3,
                    .tune = 0,
                    .playing = false,
                    .selectMusic = "Standard"},
         .type = 3},
        {.name = "wireless light, named tune",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(4, "Standard"),
         .expect = {.tune = 1},
         .type = 6},
        {.name = "wireless light, numbered tune",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(4, "Tone 3"),
         .expect = {.tune = 3},
         .type = 6},
        {.name = "numbered tune elsewhere",
         .code = "TEAMS",
         .status = "Busy",
         .look = with(4, "Tone 3"),
         .expect = {.tune = 1}},
        {.name = "manual custom colour",
         .code = "MANUAL",
         .status = "Online",
         .manual = {"10,20,30", "Custom Color", "No Flash", "Full", "Twinkle", "100 %", "Repeat"},
         .expect = {.rgb = Rgb{10, 20, 30},
                    .on = true,
                    .dimmed = false,
                    .flashing = false,
                    .tune = 12,
                    .volume = 10,
                    .playing = true,
                    .repeating = true},
         .connected = "TEAMS,MANUAL"},
    };

    // Any failure is reported with the case name through SCOPED_TRACE. Only EXPECT is used inside
    // the loop, so the main-window reset at its end always runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshPrimedLight(c.type);
        OrventDevices& l = light();
        // A row is stored only for a non-empty status of a non-manual code, so the empty-status
        // case finds nothing stored for it. Manual cases supply their look through setManual
        // instead.
        if (!c.status.empty() && c.code != "MANUAL") sources.setRow(c.code, c.status, 0, c.look);
        if (c.code == "MANUAL") sources.setManual(0, c.manual);
        // These are set after priming, so they affect only the update under test and not the
        // primed Online look.
        l.SetConnectedApplication(c.connected);
        l.SetbUpdateKelsaSound(c.updateSound);
        l.SetbDiagnosticsMode(c.diagnostics);
        l.SetbIdentificationMode(c.identification);
        // mainUi belongs to the fixture and outlives the per-case light, so these two flags are
        // cleared again at the end of each iteration.
        mainUi.sleeping = c.sleeping;
        mainUi.muted = c.muted;
        // Baselines are taken after all setup so that only reports and settings changes made by
        // the update itself count.
        const std::size_t reportsBefore = outputs().size();
        const auto settingsBefore = l.settings();

        (l.*memberOf(c.code))(c.status);

        // The light's state as rebuilt from every report sent so far, priming included. This is
        // why unchanged members still show the Online look.
        const LightShow s = show();
        const Expect& e = c.expect;
        // A case expecting no change still checks only the report count and three settings fields,
        // not the whole decoded show.
        if (e.unchanged) {
            EXPECT_EQ(outputs().size(), reportsBefore);
            const auto after = l.settings();
            EXPECT_EQ(after.lightColor, settingsBefore.lightColor);
            EXPECT_EQ(after.flashSpeed, settingsBefore.flashSpeed);
            EXPECT_EQ(after.selectMusic, settingsBefore.selectMusic);
        }
        if (e.rgb) {
            EXPECT_EQ((Rgb{s.red, s.green, s.blue}), *e.rgb);
        }
        if (e.on) {
            EXPECT_EQ(s.on, *e.on);
        }
        if (e.dimmed) {
            EXPECT_EQ(s.dimmed, *e.dimmed);
        }
        if (e.flashing) {
            EXPECT_EQ(s.flashing, *e.flashing);
        }
        if (e.speed) {
            EXPECT_EQ(s.flashSpeed, *e.speed);
        }
        if (e.tune) {
            EXPECT_EQ(s.tune, *e.tune);
        }
        if (e.volume) {
            EXPECT_EQ(s.volume, *e.volume);
        }
        if (e.playing) {
            EXPECT_EQ(s.playing, *e.playing);
        }
        if (e.repeating) {
            EXPECT_EQ(s.repeating, *e.repeating);
        }
        if (e.muted) {
            EXPECT_EQ(s.muted, *e.muted);
        }
        if (e.selectMusic) {
            EXPECT_EQ(l.selectMusic(), *e.selectMusic);
        }
        // Resetting these here keeps a sleeping or muted main window from leaking into the next
        // case's priming.
        mainUi.sleeping = false;
        mainUi.muted = false;
    }
}

// While the first of the main window's locks is held, each skip condition must make the update
// return without waiting for it and without sending any report.
TEST_F(StatusToLight, SkippedUpdatesDoNotTakeTheLightsLock) {
    plugLights({4});
    sources.setRow("TEAMS", "Busy", 0, row("Yes", "Red", "High", "Full", "Ding", "50 %", "Off"));
    struct Skip {
        const char* name;
        bool diagnostics, identification, sleeping, shuttingDown;
    };
    const Skip skips[] = {{"diagnostics", true, false, false, false},
                          {"identification", false, true, false, false},
                          {"asleep", false, false, true, false},
                          {"shutting down", false, false, false, true}};
    for (const Skip& skip : skips) {
        SCOPED_TRACE(skip.name);
        // All four conditions are set on every pass, so each skip is tested alone. The previous
        // pass's flags are always overwritten.
        light().SetbDiagnosticsMode(skip.diagnostics);
        light().SetbIdentificationMode(skip.identification);
        mainUi.sleeping = skip.sleeping;
        mainUi.shuttingDown = skip.shuttingDown;
        std::unique_lock held(mainUi.locks[0]);
        std::atomic<bool> done{false};
        spawn([&] {
            light().UpdateKelsaForTeamsStatus("Busy");
            done = true;
        });
        // done turning true while the lock is still held shows the update never blocked on it.
        EXPECT_TRUE(eventually([&] { return done.load(); }));
        held.unlock();
        // The thread must have finished before done and held go out of scope at the end of the
        // pass, since the spawned lambda captures them by reference.
        ASSERT_TRUE(eventually([&] { return done.load(); }));
        // Reports accumulate over the passes, so an empty list shows that none of the four skips
        // sent anything.
        EXPECT_TRUE(outputs().empty());
    }
}

TEST_F(StatusToLight, LegacyLightBlinksUntilOffline) {
    // A type-1 light is compared through its single legacy colour code rather than separate
    // channels.
    plugLights({1});
    OrventDevices& l = light();
    l.SetConnectedApplication("TEAMS");
    sources.setRow("TEAMS", "Online", 0, row("Yes", "Green", "No Flash", "Full", {}, {}, {}));
    sources.setRow("TEAMS", "Busy", 0, row("Yes", "Red", "", "Dim", {}, {}, {}));
    l.UpdateKelsaForTeamsStatus("Online");
    EXPECT_EQ(show().colourCode, 0xDF);
    // A No Flash look starts no blink loop.
    EXPECT_FALSE(l.bBlinkingInProgress());

    // An empty flash word blinks without limit; the light gets no brightness command.
    l.UpdateKelsaForTeamsStatus("Busy");
    // Each loop turn sleeps on the light's clock. At least 20 recorded sleeps shows the blinking
    // keeps going rather than stopping after a fixed count.
    ASSERT_TRUE(eventually([&] { return lightClock->sleeps().size() >= 20; }));
    EXPECT_TRUE(l.bBlinkingInProgress());
    EXPECT_FALSE(l.bStopBlinking());

    // Offline both stops the loop and leaves the stop flag set afterwards.
    l.UpdateKelsaForTeamsStatus("Offline");
    EXPECT_FALSE(l.bBlinkingInProgress());
    EXPECT_TRUE(l.bStopBlinking());
    // The reset's own off code is the last report: the loop was over before it.
    const auto reports = outputs();
    // Two reports are needed so that both the last and second-to-last can be indexed. Each is
    // decoded on its own.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(hid::sim::DecodeLightShow({reports.back()}).colourCode, 0xFF);
    EXPECT_EQ(hid::sim::DecodeLightShow({reports[reports.size() - 2]}).colourCode, 0xFF);
}

// A stop that lands while an update is between its own stop-and-wait and starting the blink
// (here from the texts lookup, which runs on the updating thread at that moment) wins: the update
// starts nothing, so the stopper's wait ends and a reset stays dark.
TEST_F(StatusToLight, StopDuringAnUpdateIsNotUndoneByItsBlink) {
    plugLights({1});
    // A High flash row, so the update would normally start blinking on the type-1 light.
    sources.setRow("TEAMS", "Busy", 0, row("Yes", "Red", "High", {}, {}, {}, {}));
    struct Interrupt {
        std::string name;
        std::function<void(OrventDevices&)> stop;
    };
    const Interrupt interrupts[] = {
        {"quit", [](OrventDevices& l) { l.SetbStopBlinking(true); }},
        {"reset", [](OrventDevices& l) { l.ResetDovovidaza(); }},
    };
    for (const Interrupt& interrupt : interrupts) {
        SCOPED_TRACE(interrupt.name);
        // Reports and clock sleeps are cleared so that each interrupt is judged only by what its
        // own update did.
        sim->clearReports();
        lightClock->clearSleeps();
        OrventDevices* target = nullptr;
        std::atomic<bool> armed{false};
        // The localizer runs on the updating thread. The first lookup of the no-flash key while
        // armed fires the stop exactly once, since exchange(false) disarms it. target is filled in
        // right after construction because the lambda needs the light's address.
        OrventDevices l(mainUi, sources, *lightClock, [&](std::string_view key) {
            if (key == "flash-value-noFlash" && armed.exchange(false)) interrupt.stop(*target);
            return TestLocalize(key);
        });
        target = &l;
        l.Init();
        l.SetDeviceIndex(0);
        l.SetDeviceType(1);
        l.SetConnectedApplication("TEAMS");
        armed = true;
        l.UpdateKelsaForTeamsStatus("Busy");
        // armed being false proves the lookup, and so the stop, happened inside this update.
        ASSERT_FALSE(armed);
        // The update must not clear a stop that arrived while it was running.
        ASSERT_TRUE(l.bStopBlinking());
        l.WaitForBlinkingInProgress();
        // No sleep on the light's clock means the blink loop never started.
        EXPECT_TRUE(lightClock->sleeps().empty());
        // Every report must carry the same code the legacy test sees after Offline, so nothing lit
        // the light after the stop.
        for (const auto& r : outputs()) EXPECT_EQ(hid::sim::DecodeLightShow({r}).colourCode, 0xFF);
    }
}

using StatusToLightStepped = SteppedDevicesFixture;

// The stepped fixture's clock moves only when advanced by hand, so the play-once wait can be held
// open and measured exactly.
TEST_F(StatusToLightStepped, PlayOnceHoldsTheLightUntilTheTuneStops) {
    plugLights({4});
    OrventDevices& l = light();
    l.SetConnectedApplication("TEAMS");
    l.SetbUpdateKelsaSound(true);
    // Crystal at 50 % maps to tune 4 at volume 5, played once. Online's Ding at 100 % maps to tune
    // 14 at volume 10, repeating.
    sources.setRow("TEAMS", "Busy", 0, row("Yes", "Red", "No Flash", "Full", "Crystal", "50 %", "Play Once"));
    sources.setRow("TEAMS", "Online", 0, row("Yes", "Green", "No Flash", "Full", "Ding", "100 %", "Repeat"));

    spawn([&] { l.UpdateKelsaForTeamsStatus("Busy"); });
    // The first update is now paused in its 300 ms clock wait, with tune 4 playing.
    ASSERT_TRUE(waitForPauses(1));
    EXPECT_EQ(lightClock->sleeps()[0].length, milliseconds(300));
    EXPECT_TRUE(show().playing);
    EXPECT_EQ(show().tune, 4);

    std::atomic<bool> entered{false}, done{false};
    spawn([&] {
        entered = true;
        l.UpdateKelsaForTeamsStatus("Online");
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    // The second update waits on the light's lock while the tune plays.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(done);
    EXPECT_EQ(show().tune, 4);
    EXPECT_TRUE(show().playing);

    // Releases the first update's wait, which lets it stop the tune and free the lock for the
    // second update.
    lightClock->advance(milliseconds(300));
    ASSERT_TRUE(eventually([&] { return done.load(); }));

    // The first update's stop came 0.3 s after its start, before anything of the second.
    const auto reports = outputs();
    std::vector<hid::sim::RecordedReport> prefix;
    std::optional<Clock::Duration> startedAt, stoppedAt;
    bool secondSeen = false;
    // Replays the reports one at a time, decoding each growing prefix. This finds when tune 4
    // first played and the first report after that where nothing played. No tune-14 report may
    // come before that stop.
    for (const auto& r : reports) {
        prefix.push_back(r);
        const LightShow s = hid::sim::DecodeLightShow(prefix);
        if (s.tune == 14) secondSeen = true;
        if (s.playing && !startedAt && s.tune == 4) startedAt = r.time;
        if (!s.playing && startedAt && !stoppedAt) {
            stoppedAt = r.time;
            EXPECT_FALSE(secondSeen);
        }
    }
    ASSERT_TRUE(startedAt && stoppedAt);
    // With the stepped clock the gap is exactly the 300 ms advanced above.
    EXPECT_EQ(*stoppedAt - *startedAt, milliseconds(300));
    // The final state comes from the second update alone: green, tune 14, repeating, at volume 10.
    const LightShow final = show();
    EXPECT_EQ((Rgb{final.red, final.green, final.blue}), kGreen);
    EXPECT_EQ(final.tune, 14);
    EXPECT_TRUE(final.playing);
    EXPECT_TRUE(final.repeating);
    EXPECT_EQ(final.volume, 10);
}

}  // namespace
