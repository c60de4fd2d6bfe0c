/*
 * Builds the simulated world for the application's in-process tests and takes it down in order.
 * The constructor sets up clocks, the manual loop, the simulated lights and the installed library,
 * then opens the settings store; the controller and delegate are added later over it. stop removes
 * the delegate, then the derived fixture's windows, then the controller. The destructor repeats
 * stop, which also covers fixtures whose TearDown never ran.
 */
#include "AppWorld.h"

#include <string>

#include "app/SignalcastApplication.h"
#include "core/DebugLog.h"
#include "lightcontrol/KelsaLightControl.h"

// The initializers depend on one another in header declaration order: the loop needs the library
// clock, and the simulated backend needs the loop and the light clock.
AppWorld::AppWorld(Localizer localizer, VirtualClock::Mode lightClockMode)
    : libraryClock(std::make_shared<VirtualClock>()),
      lightClock(std::make_shared<VirtualClock>(lightClockMode)),
      loop(std::make_shared<ManualMainLoop>(*libraryClock)),
      sim(std::make_shared<hid::sim::SimBackend>(*loop, *lightClock)),
      library(InstallLightControlPlatform(sim, libraryClock, loop)),
      localizer(std::move(localizer)) {
    openStore();
}

AppWorld::~AppWorld() {
    stop();
    lightClock->releaseAll();
    InstallLightControlLibrary(nullptr);
}

void AppWorld::openStore() {
    settings = std::make_unique<ConfigurationSettings>(folder / "settings.json");
    manager = std::make_unique<ManageConnections>(*settings);
}

void AppWorld::storeReturningUser() {
    settings->Settings_WriteDefaultValues(localizer);
    settings->StoreSettings_ApplicationRunningFirstTime("No");
}

void AppWorld::installController(MainUiHooks hooks, std::optional<std::filesystem::path> resources) {
    ui = std::make_unique<OrventConnectMainUi>(
        OrventConnectMainUi::World{*settings, localizer, *manager, *loop, *lightClock, systemLog, resources,
                                   updateFeed, wallClock, lightHandoff},
        std::move(hooks));
    InstallOrventConnectMainUi(ui.get());
}

std::unique_ptr<DeviceWindows> AppWorld::makeDeviceWindows() {
    return std::make_unique<DeviceWindows>(
        DeviceWindows::World{*ui, *settings, systemLog, *loop, diagnosticsClock, KeyAsText,
                             [] { return std::optional<std::string>("Grace Hopper"); }});
}

void AppWorld::launchDelegate(KelsaAppHooks hooks) {
    delegate = std::make_unique<KelsaAppDelegate>(power, sharedDebugLog(), hooks, out);
    delegate->applicationDidFinishLaunching();
    // Delivers the plug notices the launch queued.
    loop->runPending();
}

void AppWorld::stop() {
    delegate.reset();
    closeWindows();
    // The installed pointer is cleared before the controller is freed, so it never points at a
    // destroyed object.
    InstallOrventConnectMainUi(nullptr);
    ui.reset();
}
