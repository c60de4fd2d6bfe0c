/*
 * Drives the Manage_Devices window against simulated lights through one fixture template, built
 * over both a real-time base and a stepped-time base. SetUp creates the window and records each
 * distinct diagnostic label through its controls-changed callback. Helpers pump the UI loop while
 * advancing the light clock until a condition holds, then rebuild colour timelines from the
 * recorded HID reports. The tests check run length per model family, label order, blink timing,
 * list and selection behaviour, and every way a run can end. Destruction, OK, refresh, the close
 * box and quit must each take the light out of diagnostics mode and reapply status.
 */
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceWindowsFixture.h"
#include "devices/Manage_Devices.h"
#include "lightcontrol/hid/sim/LightShow.h"
#include "support/Patience.h"

namespace {

using Controls = Manage_Devices::Controls;
using std::chrono::seconds;

// These are compared against the colourCode that DecodeLightShow reports for type-1 lights.
// kType1Off is the last code of every finished run.
constexpr std::uint8_t kType1Red = 0xEF;
constexpr std::uint8_t kType1Green = 0xDF;
constexpr std::uint8_t kType1Yellow = 0xCF;
constexpr std::uint8_t kType1Off = 0xFF;

// Label texts unlike their keys, so a key shown without its text stands out.
std::string LabelText(std::string_view key) { return "<" + std::string(key) + ">"; }

// Base supplies loop, lightClock, lights and mainUi. DevicesWindow runs the tests in plain time,
// and DevicesWindowStepped runs them where the test moves time itself.
template <class Base>
class DevicesWindowT : public Base {
protected:
    void SetUp() override {
        window = std::make_unique<Manage_Devices>(services, this->loop.get(), *this->lightClock, LabelText);
        window->InitializeVariables();
        window->setControlsChanged([this] {
            const std::string label = window->controls().labelDiagMessage;
            // A label is appended only when it differs from the last one recorded, so repeated
            // control updates add nothing. A full run therefore reads as distinct messages that
            // begin and end with "".
            if (labels.empty() || labels.back() != label) labels.push_back(label);
        });
    }
    void TearDown() override {
        this->lightClock->releaseAll();
        window.reset();
    }

    void plugAndList(std::initializer_list<DeviceTypeCode> types) {
        this->plugLights(types);
        // The list is refreshed after plugging, so its entries follow the order of the given
        // types.
        window->UpdateDeviceList();
    }
    // Pumps the UI and, in stepped time, lets the diagnostics thread's pauses pass, never moving
    // time beyond the end of the pause it is in, until pred holds.
    bool runUntil(const std::function<bool()>& pred, Clock::Duration step = std::chrono::milliseconds(500)) {
        // The deadline is on real steady time, so a run that never ends fails the wait instead of
        // hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            this->loop->runPending();
            if (pred()) return true;
            const auto sleeps = this->lightClock->sleeps();
            const auto now = this->lightClock->now();
            // Time advances only while a thread sleeps and the latest pause has not yet run out,
            // and each step is clipped to what remains. For example, a pause from 0 to 3 s with
            // now at 2.7 s gives a 300 ms advance, not 500 ms.
            if (this->lightClock->sleepersNow() > 0 && !sleeps.empty() &&
                now < sleeps.back().start + sleeps.back().length) {
                this->lightClock->advance(
                    std::min<Clock::Duration>(step, sleeps.back().start + sleeps.back().length - now));
            } else {
                // No pause is due yet, so the diagnostics thread gets a chance to reach its next
                // sleep or to finish.
                std::this_thread::yield();
            }
        }
        return pred();
    }
    bool runEnded() {
        return runUntil([&] {
            // Both conditions are needed, so the wait covers the UI update that re-enables Run as
            // well as the end of the thread.
            return !window->IsDiagnosticsRunning() && window->controls().buttonRunDiagnosticsEnabled;
        });
    }
    Clock::Duration totalPause() const {
        Clock::Duration sum{0};
        // Every pause goes through lightClock, so this sum is the run's length in light time, for
        // example 15 s for a type-1 light.
        for (const auto& s : this->lightClock->sleeps()) sum += s.length;
        return sum;
    }
    // The legacy colour codes a light showed, with the time each arrived.
    std::vector<std::pair<Clock::Duration, std::uint8_t>> codeTimeline(std::size_t slot) const {
        const auto reports = this->outputs(slot);
        std::vector<std::pair<Clock::Duration, std::uint8_t>> timeline;
        // Growing prefixes are decoded so that each entry is the cumulative look after report i. A
        // code is recorded only when that look has one, and it is stamped with report i-1's time.
        for (std::size_t i = 1; i <= reports.size(); ++i) {
            const auto show =
                hid::sim::DecodeLightShow({reports.begin(), reports.begin() + static_cast<long>(i)});
            if (show.colourCode) timeline.emplace_back(reports[i - 1].time, *show.colourCode);
        }
        return timeline;
    }

    FakeWindowServices services{this->mainUi, this->lights};
    // Members are destroyed in reverse order, so window goes before the services it was given.
    std::unique_ptr<Manage_Devices> window;
    std::vector<std::string> labels;
};

using DevicesWindow = DevicesWindowT<DevicesFixture>;
using DevicesWindowStepped = DevicesWindowT<SteppedDevicesFixture>;

// After a run on slot 0, each of these seven applications is reapplied once, in this order.
const std::vector<std::pair<std::string, int>> kReapplyOn0{
    {"SFB", 0}, {"CJAB", 0}, {"IVES", 0}, {"MANUAL", 0}, {"TEAMS", 0}, {"DEXA", 0}, {"ZOOM", 0}};

TEST_F(DevicesWindow, LegacyLightRunsGreenYellowRedBlinksMagentaIn15Seconds) {
    plugAndList({1});
    window->buttonRunDiagnostics_Clicked();
    EXPECT_TRUE(light().bbDiagnosticsMode());
    EXPECT_FALSE(window->controls().buttonRunDiagnosticsEnabled);
    EXPECT_FALSE(window->controls().comboboxEnabled);
    ASSERT_TRUE(runEnded());

    EXPECT_EQ(totalPause(), seconds(15));
    EXPECT_EQ(labels, (std::vector<std::string>{"", "<manageDevices-green>", "<manageDevices-yellow>",
                                                "<manageDevices-red>", "<manageDevices-purple>",
                                                "<manageDevices-exit-diagnostics>", ""}));
    // Green at once, yellow at 3 s and 5 s, five red blinks from 7 s, reset at the end.
    const auto timeline = codeTimeline(0);
    std::vector<std::pair<Clock::Duration, std::uint8_t>> redAndOff;
    for (const auto& [t, code] : timeline) {
        if (t >= seconds(7) && t < seconds(12)) redAndOff.emplace_back(t, code);
    }
    // Ten entries make five on/off pairs 500 ms apart. For example, i = 3 falls at 8.5 s and is
    // off, and the last entry falls at 11.5 s.
    ASSERT_EQ(redAndOff.size(), 10u);
    for (std::size_t i = 0; i < redAndOff.size(); ++i) {
        EXPECT_EQ(redAndOff[i].first, seconds(7) + std::chrono::milliseconds(500) * static_cast<int>(i));
        EXPECT_EQ(redAndOff[i].second, i % 2 == 0 ? kType1Red : kType1Off);
    }
    // Gives the last code sent at or before t, which is what the light showed at that moment.
    const auto at = [&](Clock::Duration t) {
        std::optional<std::uint8_t> last;
        for (const auto& [when, code] : timeline)
            if (when <= t) last = code;
        return last;
    };
    EXPECT_EQ(at(seconds(0)), kType1Green);
    EXPECT_EQ(at(seconds(3)), kType1Yellow);
    EXPECT_EQ(at(seconds(6)), kType1Yellow);
    // The final off comes at exactly 15 s, which equals totalPause, so the reset follows the last
    // pause.
    EXPECT_EQ(timeline.back(), std::make_pair(Clock::Duration(seconds(15)), kType1Off));

    EXPECT_FALSE(light().bbDiagnosticsMode());
    EXPECT_EQ(services.reappliedCalls(), kReapplyOn0);
    EXPECT_TRUE(window->controls().comboboxEnabled);
}

TEST_F(DevicesWindow, RunLengthFollowsTheModelFamily) {
    plugAndList({1, 17, 4});
    struct Case {
        int entry;
        Clock::Duration length;
        bool orange;
        bool tunes;
    };
    // Entries 0, 1 and 2 are types 1, 17 and 4 in plug order. Type 17 adds a dim orange step (15 s
    // to 19 s), and type 4 adds orange plus tune steps for 29 s.
    for (const Case c : {Case{0, seconds(15), false, false}, Case{1, seconds(19), true, false},
                         Case{2, seconds(29), true, true}}) {
        SCOPED_TRACE(c.entry);
        // Sleeps and labels are cleared for each case so that totals and label checks count only
        // this run.
        lightClock->clearSleeps();
        labels.clear();
        window->comboBoxDeviceList_SelectedIndexChanged(c.entry);
        window->buttonRunDiagnostics_Clicked();
        ASSERT_TRUE(runEnded());
        EXPECT_EQ(totalPause(), c.length);
        const auto has = [&](const std::string& key) {
            return std::find(labels.begin(), labels.end(), "<" + key + ">") != labels.end();
        };
        EXPECT_EQ(has("manageDevices-dim-orange"), c.orange);
        EXPECT_EQ(has("manageDevices-standardtone-25-volume"), c.tunes);
    }
    // The sound light played tune 1 and was reset afterwards.
    const auto show = this->show(2);
    EXPECT_EQ(show.tune, 1);
    EXPECT_FALSE(show.playing);
    EXPECT_FALSE(show.repeating);
}

TEST_F(DevicesWindow, ListShowsModelsAndTheNameplateButtonOnlyForNameDisplays) {
    // Before any list: a Run does nothing.
    window->buttonRunDiagnostics_Clicked();
    EXPECT_FALSE(window->IsDiagnosticsRunning());

    plugAndList({17, 4, 10});
    Controls c = window->controls();
    // Type 10 has no model name, so its entry is an empty string while it still takes a row.
    EXPECT_EQ(c.comboboxDeviceList, (std::vector<std::string>{"Orvent Nameplate", "Rozudevure Viza", ""}));
    EXPECT_EQ(c.selectedEntry, 0);
    EXPECT_TRUE(c.buttonRunDiagnosticsEnabled);
    EXPECT_TRUE(c.buttonConfigureNameplateVisible);
    EXPECT_EQ(c.textFieldDeviceName, "Device: Orvent Nameplate");
    EXPECT_EQ(c.textFieldProductId, "Product ID: KLNAMEPLT40");

    window->comboBoxDeviceList_SelectedIndexChanged(1);
    c = window->controls();
    EXPECT_FALSE(c.buttonConfigureNameplateVisible);
    EXPECT_EQ(c.textFieldDeviceName, "Device: Rozudevure Viza");
    EXPECT_EQ(c.textFieldProductId, "Product ID: KELSAUSB30S");

    // A type without a row keeps the texts; an entry outside the list changes nothing.
    window->comboBoxDeviceList_SelectedIndexChanged(2);
    for (int outside : {-1, 3}) window->comboBoxDeviceList_SelectedIndexChanged(outside);
    c = window->controls();
    EXPECT_EQ(c.textFieldDeviceName, "Device: Rozudevure Viza");
    EXPECT_EQ(c.textFieldProductId, "Product ID: KELSAUSB30S");
    // The selection still moves to entry 2 even though the texts stayed, and the out-of-range
    // indices -1 and 3 left it there.
    EXPECT_EQ(window->nDeviceIndexSelectedForDiagnostics(), 2);

    window->buttonConfigureNameplate_Clicked();
    EXPECT_EQ(services.nameplateWindowOpened, 1);
}

TEST_F(DevicesWindow, DestroyedWhileAStepWaitsForTheUiStillGivesTheLightBack) {
    plugAndList({4});
    window->buttonRunDiagnostics_Clicked();
    // The UI loop is not pumped here, so the destructor itself must end the run and hand the light
    // back.
    window.reset();  // the thread may be waiting for a label change that will never run
    EXPECT_FALSE(light().bbDiagnosticsMode());
    EXPECT_EQ(services.reappliedCalls(), kReapplyOn0);
}

TEST_F(DevicesWindowStepped, OkDuringTheRedBlinksFinishesTheBlinkThenEnds) {
    plugAndList({1});
    window->buttonRunDiagnostics_Clicked();
    // Into the second red blink.
    ASSERT_TRUE(runUntil([&] { return lightClock->now() > seconds(8); }));
    window->buttonOk_Clicked();
    EXPECT_EQ(services.devicesWindowClosed, 1);
    // The window's own flag clears at once, while the light keeps diagnostics mode until the
    // thread finishes.
    EXPECT_FALSE(window->bDiagnosticsModeLocal());
    EXPECT_TRUE(light().bbDiagnosticsMode());  // until the blink and the exit message are over

    ASSERT_TRUE(runEnded());
    EXPECT_EQ(totalPause(), seconds(10));  // 7 s before, two blinks, one second of exit message
    EXPECT_EQ(labels.back(), "");
    // Ending early skips the purple step entirely.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "<manageDevices-purple>"), 0);
    EXPECT_EQ(labels[labels.size() - 2], "<manageDevices-exit-diagnostics>");
    EXPECT_EQ(codeTimeline(0).back().second, kType1Off);
    EXPECT_FALSE(light().bbDiagnosticsMode());
    EXPECT_EQ(services.reappliedCalls(), kReapplyOn0);
}

TEST_F(DevicesWindowStepped, RefreshDuringARunEndsItOnItsOwnLightAndHoldsRunUntilItEnded) {
    // Entry 0 is the type-4 light and entry 1 is the type-1 light in slot 1, which is where this
    // run goes.
    plugAndList({4, 1});
    window->comboBoxDeviceList_SelectedIndexChanged(1);
    window->buttonRunDiagnostics_Clicked();
    // A type-1 run shows yellow from 3 s to 5 s, so 4 s is inside a yellow pause.
    ASSERT_TRUE(runUntil([&] { return lightClock->now() >= seconds(4); }));
    const std::size_t reportsToFirst = outputs(0).size();

    window->UpdateDeviceList();
    // The refresh resets the selection to entry 0, but the running thread stays on slot 1.
    EXPECT_EQ(window->nDeviceIndexSelectedForDiagnostics(), 0);
    EXPECT_FALSE(window->controls().buttonRunDiagnosticsEnabled);
    window->buttonRunDiagnostics_Clicked();  // refused: the first run has not ended
    EXPECT_FALSE(light(0).bbDiagnosticsMode());

    ASSERT_TRUE(runEnded());
    EXPECT_EQ(totalPause(), seconds(6));           // the yellow pause under way ends, then the exit message
    EXPECT_EQ(outputs(0).size(), reportsToFirst);  // nothing went to the newly chosen light
    EXPECT_FALSE(light(1).bbDiagnosticsMode());
    EXPECT_EQ(codeTimeline(1).back().second, kType1Off);
    // Every reapply targets slot 1, the light the run was on, and none targets the newly selected
    // one.
    for (const auto& [code, slot] : services.reappliedCalls()) EXPECT_EQ(slot, 1) << code;
    EXPECT_EQ(services.reappliedCalls().size(), 7u);
}

TEST_F(DevicesWindowStepped, CloseBoxEndsTheRunAndTheWindowMayClose) {
    plugAndList({4});
    window->buttonRunDiagnostics_Clicked();
    ASSERT_TRUE(runUntil([&] { return lightClock->now() >= seconds(1); }));
    EXPECT_TRUE(window->windowShouldClose());
    ASSERT_TRUE(runEnded());
    // The green pause lasts 3 s and the exit message 1 s, giving 4 s in all.
    EXPECT_EQ(totalPause(), seconds(4));  // the green pause, then the exit message
    EXPECT_FALSE(light().bbDiagnosticsMode());
}

TEST_F(DevicesWindowStepped, QuitWaitOnTheUiThreadEndsThePauseUnderWayAtOnceAndGivesTheLightBack) {
    plugAndList({4});
    window->buttonRunDiagnostics_Clicked();
    ASSERT_TRUE(runUntil([&] { return lightClock->now() >= seconds(1); }));  // in the green pause
    const Clock::Duration stoppedAt = lightClock->now();
    // The quit comes first; then time goes on in small steps while the UI thread waits.
    window->QuitDiagnostics();
    std::atomic<bool> ended{false};
    // WaitForDiagnosticsToEnd blocks this thread, so a helper moves stepped time in 10 ms slices
    // whenever a thread sleeps.
    std::jthread& clockHand = spawn([&] {
        while (!ended) {
            // The 20 ms bound lets the loop recheck ended even when no one is sleeping.
            if (lightClock->waitForSleepers(1, std::chrono::milliseconds(20)))
                lightClock->advance(std::chrono::milliseconds(10));
        }
    });
    window->WaitForDiagnosticsToEnd();
    ended = true;
    clockHand.join();
    // The pause under way ends within a short slice; the exit message does not wait.
    EXPECT_LE(totalPause(), stoppedAt + std::chrono::milliseconds(100));
    EXPECT_FALSE(light().bbDiagnosticsMode());
    EXPECT_EQ(services.reappliedCalls(), kReapplyOn0);
    EXPECT_TRUE(window->controls().buttonRunDiagnosticsEnabled);
}

}  // namespace
