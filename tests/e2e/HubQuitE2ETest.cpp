// The signalcast program with the headset hub switched on and the simulated headset SDK configured,
// the SDK hanging for good in one of the calls the hub makes: SIGTERM ends the program all the same.
// Runs under umockdev-wrapper (one fake light, as a user has).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ProgramOnFakeLight.h"
#include "core/ConfigurationSettings.h"
#include "support/Eventually.h"

namespace {

// Far above the quit's own bound for the hub and the program's start, for a loaded machine. The
// SDK's hang never ends, so that the program ends at all shows that its quit did not wait for it.
constexpr std::chrono::seconds kBound{90};

class HubQuitE2E : public ProgramOnFakeLight {
protected:
    // The calls the simulated SDK was entered with, one a line ("<call> hangs" for the hang).
    std::string sdkCalls() const {
        std::ifstream in(folder_ / "sdk-calls.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(HubQuitE2E, SigtermEndsTheProgramWhicheverSdkCallHangs) {
    writeSettings([](ConfigurationSettings& settings) {
        settings.StoreSettings_ManualSelected("Yes");
        settings.StoreSettings_ManualEnabled("Yes");
        settings.StoreSettings_ApplicationDevice0("MANUAL");
        settings.StoreSettings_DEXASelected("Yes");
        settings.StoreSettings_DEXAEnabled("Yes");
        settings.StoreSettings_DEXASdkLibrary(SIGNALCAST_SIM_CORDEL_SDK);
    });
    // Loading the library (its own start-up code), a call of the start, the device request, and
    // calls of giving everything back, which the quit starts. A load that hangs holds the program
    // loader's lock, which umockdev's preload waits for whenever it looks up what it wraps (the
    // program's own writes included): that case runs without the preload, and so without the light.
    const struct {
        const char* hang;
        bool atStart;
        bool preload;
    } cases[] = {{"load", true, false},           {"Register", true, true},
                 {"getActiveDevice", true, true}, {"removeCallback", false, true},
                 {"Unregister", false, true},     {"ShutDownCordelRuntime", false, true}};
    const std::string preload = ::getenv("LD_PRELOAD") ? ::getenv("LD_PRELOAD") : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hang);
        std::filesystem::remove(folder_ / "sdk-calls.txt");
        ::setenv("SIMCORDEL_HANG", c.hang, 1);
        ::setenv("SIMCORDEL_CALLS", (folder_ / "sdk-calls.txt").c_str(), 1);
        if (!c.preload) ::unsetenv("LD_PRELOAD");
        start();
        ::unsetenv("SIMCORDEL_HANG");
        ::unsetenv("SIMCORDEL_CALLS");
        if (!preload.empty()) ::setenv("LD_PRELOAD", preload.c_str(), 1);
        const std::string waitFor = c.atStart ? std::string(c.hang) + " hangs" : "addCallback";
        ASSERT_TRUE(Eventually([&] { return sdkCalls().find(waitFor) != std::string::npos; }, kBound))
            << "the hub never got there; the SDK saw:\n"
            << sdkCalls() << debugLog();

        ASSERT_EQ(::kill(child_, SIGTERM), 0);
        EXPECT_EQ(waitForExit(kBound), 0) << "the SDK saw:\n" << sdkCalls() << debugLog();
        EXPECT_NE(sdkCalls().find(std::string(c.hang) + " hangs"), std::string::npos) << sdkCalls();
        EXPECT_NE(debugLog().find("the headset hub thread did not end within 5 s of the quit"),
                  std::string::npos)
            << debugLog();
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            (void)waitForExit(kBound);
        }
    }
}

}  // namespace
