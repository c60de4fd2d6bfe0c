// The signalcast program with the headset hub switched on and the simulated headset SDK configured,
// the SDK hanging for good in one of the calls the hub makes, or in none: SIGTERM ends the program
// all the same, with the lights dark and the settings written. Runs under umockdev-wrapper (one
// fake light, as a user has, and a second one plugged in just before the quit).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "ProgramOnFakeLight.h"
#include "core/ConfigurationSettings.h"
#include "support/Eventually.h"

namespace {

// Far above the quit's own bound for the hub and the program's start, for a loaded machine. The
// SDK's hang never ends, so that the program ends at all shows that its quit did not wait for it.
constexpr std::chrono::seconds kBound{90};

struct HubQuitCase {
    const char* hang;  // the SDK call that hangs; nullptr for none
    bool atStart;      // the hang comes during the start, not in the quit
    // A load that hangs holds the program loader's lock, which umockdev's preload waits for
    // whenever it looks up what it wraps (the program's own writes included): that case runs
    // without the preload, and so without a light.
    bool preload;
};

void PrintTo(const HubQuitCase& c, std::ostream* out) { *out << (c.hang ? c.hang : "no hang"); }

class HubQuitE2E : public ProgramOnFakeLight, public ::testing::WithParamInterface<HubQuitCase> {
protected:
    // The calls the simulated SDK was entered with, one a line ("<call> hangs" for the hang).
    std::string sdkCalls() const {
        std::ifstream in(folder_ / "sdk-calls.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<std::string> storedSetting(PlainKey key) const {
        return ConfigurationSettings(folder_ / "config" / "signalcast" / "settings.json").read(key);
    }

    FakeHidrawNode plugged_;  // the second light: a member, so it goes after TearDown ended the program
};

// Loading the library (its own start-up code), a call of the start, the device request, calls of
// giving everything back, which the quit starts, and no hang at all.
INSTANTIATE_TEST_SUITE_P(
    EachSdkCall, HubQuitE2E,
    ::testing::Values(HubQuitCase{"load", true, false}, HubQuitCase{"Register", true, true},
                      HubQuitCase{"getActiveDevice", true, true}, HubQuitCase{"removeCallback", false, true},
                      HubQuitCase{"Unregister", false, true},
                      HubQuitCase{"ShutDownCordelRuntime", false, true}, HubQuitCase{nullptr, false, true}),
    [](const ::testing::TestParamInfo<HubQuitCase>& info) {
        return std::string(info.param.hang ? info.param.hang : "none");
    });

TEST_P(HubQuitE2E, SigtermEndsTheProgramWithTheLightsDarkAndTheSettingsWritten) {
    const HubQuitCase& c = GetParam();
    writeSettings([](ConfigurationSettings& settings) {
        settings.StoreSettings_ManualSelected("Yes");
        settings.StoreSettings_ManualEnabled("Yes");
        settings.StoreSettings_ApplicationDevice0("MANUAL");
        settings.StoreSettings_DEXASelected("Yes");
        settings.StoreSettings_DEXAEnabled("Yes");
        settings.StoreSettings_DEXASdkLibrary(SIGNALCAST_SIM_CORDEL_SDK);
    });
    if (c.hang) ::setenv("SIMCORDEL_HANG", c.hang, 1);
    ::setenv("SIMCORDEL_CALLS", (folder_ / "sdk-calls.txt").c_str(), 1);
    const std::string preload = ::getenv("LD_PRELOAD") ? ::getenv("LD_PRELOAD") : "";
    if (!c.preload) ::unsetenv("LD_PRELOAD");
    start();
    ::unsetenv("SIMCORDEL_HANG");
    ::unsetenv("SIMCORDEL_CALLS");
    if (!preload.empty()) ::setenv("LD_PRELOAD", preload.c_str(), 1);
    const std::string waitFor = c.atStart ? std::string(c.hang) + " hangs" : "addCallback";
    ASSERT_TRUE(Eventually([&] { return sdkCalls().find(waitFor) != std::string::npos; }, kBound))
        << "the hub never got there; the SDK saw:\n"
        << sdkCalls() << debugLog();

    // The light of slot 0 shows the manual look. A second light plugged in now goes to the
    // connections switched on (its light list is stored) by the discovery that sends it its
    // first report: the main thread ends that discovery before it reads the SIGTERM, so the
    // setting changes a moment before the quit, well within the settings file's save delay.
    if (c.preload) {
        ASSERT_TRUE(node_.waitFor(
            kBound, [](const auto& writes) { return ShowsChannels(writes, false, true, false); }))
            << "the light never showed the manual look\n"
            << debugLog();
        plugLight(plugged_);
        ASSERT_TRUE(plugged_.waitFor(kBound, [](const auto& writes) { return !writes.empty(); }))
            << "the plugged light was never found\n"
            << debugLog();
    }

    ASSERT_EQ(::kill(child_, SIGTERM), 0);
    EXPECT_EQ(waitForExit(kBound), 0) << "the SDK saw:\n" << sdkCalls() << debugLog();
    const std::string leftBehind = "the headset hub thread did not end within 5 s of the quit";
    if (c.hang) {
        EXPECT_NE(sdkCalls().find(std::string(c.hang) + " hangs"), std::string::npos) << sdkCalls();
        EXPECT_NE(debugLog().find(leftBehind), std::string::npos) << debugLog();
    } else {
        EXPECT_NE(sdkCalls().find("ShutDownCordelRuntime"), std::string::npos) << sdkCalls();
        EXPECT_EQ(debugLog().find(leftBehind), std::string::npos) << debugLog();
    }
    if (c.preload) {
        EXPECT_FALSE(ShownByWrites(node_.writes()).on) << "the quit left the light on";
        EXPECT_FALSE(ShownByWrites(plugged_.writes()).on) << "the quit left the plugged light on";
        EXPECT_THAT(storedSetting(PlainKey::ApplicationDevice1).value_or("(none)"),
                    ::testing::HasSubstr("MANUAL"))
            << "the plugged light's connections are not in the settings file";
    }
}

}  // namespace
