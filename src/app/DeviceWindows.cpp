/*
 * Owns the Devices and nameplate logic and their windows, which are built on first use, and
 * answers the logic's questions by forwarding them to the main window controller. The controller's
 * hooks hold a reference to the owning unique_ptr, so they always see what it currently holds. At
 * quit, a diagnostics run is ended and joined, then the nameplate sender is waited for within
 * kNameplateWaitBound; the destructor only ends and joins the diagnostics run.
 */
#include "app/DeviceWindows.h"

#include "app/OrventConnectMainUi.h"
#include "connections/core/ConnectionTable.h"
#include "connections/set/ConnectionSet.h"
#include "core/DebugLog.h"
#include "ui/BringToFront.h"
#include "ui/DevicesWindow.h"
#include "ui/NameplateWindow.h"

// Only the logic is made here; the widgets come later. The NameSource and localize members are
// moved out of the by-value world.
DeviceWindows::DeviceWindows(World world)
    : controller_(world.controller),
      sfbFullUserName_(std::move(world.sfbFullUserName)),
      devices_(std::make_unique<Manage_Devices>(*this, &world.loop, world.diagnosticsClock,
                                                std::move(world.localize))),
      nameplate_(std::make_unique<ConfigureNameplateWindow>(*this, world.settings, world.systemLog,
                                                            std::move(world.systemUserFullName))) {}

DeviceWindows::~DeviceWindows() {
    // The run's thread reads the controller through this object: it ends before anything goes.
    devices_->QuitDiagnostics();
    // Joining here means the diagnostics thread is gone before the members are destroyed in
    // reverse order: the windows first, then the logic.
    devices_->WaitForDiagnosticsToEnd();
}

// Each hook captures at by reference, so at must outlive the hooks table. The null check runs on
// every call, not when the hook is built.
void DeviceWindows::addHooks(MainUiHooks& hooks, const std::unique_ptr<DeviceWindows>& at) {
    // with wraps a captureless lambda, converted to a function pointer, so every void hook shares
    // the same null check.
    const auto with = [&at](void (*fn)(DeviceWindows&)) {
        return [&at, fn] {
            if (at) fn(*at);
        };
    };
    hooks.initializeDevicesWindow = with([](DeviceWindows& w) { w.devices().InitializeVariables(); });
    hooks.updateDevicesWindowList = with([](DeviceWindows& w) { w.devices().UpdateDeviceList(); });
    // This is the only hook with a result; it answers false while no windows exist.
    hooks.diagnosticsRunning = [&at] { return at && at->devices().bDiagnosticsModeLocal(); };
    hooks.quitDiagnostics = with([](DeviceWindows& w) { w.devices().QuitDiagnostics(); });
    hooks.closeDevicesWindow = with([](DeviceWindows& w) { w.closeManageDevicesWindow(); });
    hooks.closeNameplateWindow = with([](DeviceWindows& w) { w.closeConfigureNameplateWindow(); });
    hooks.initializeNameplateWindow = with([](DeviceWindows& w) { w.nameplate().Initialize(); });
    hooks.updateNamePlateText = with([](DeviceWindows& w) { w.nameplate().UpdateNameplateTextInThread(); });
    hooks.updateNamePlateTextAfterDiscovery =
        with([](DeviceWindows& w) { w.nameplate().UpdateNameplateTextAfterDiscovery(); });
    hooks.endDeviceWindowWork = with([](DeviceWindows& w) { w.EndDeviceWindowWork(); });
}

std::shared_ptr<Manage_Devices> DeviceWindows::devicesShared() {
    // Aliasing constructor with an empty owner: no control block exists and nothing is ever
    // deleted through it. The pointer dangles once this object goes.
    return std::shared_ptr<Manage_Devices>(std::shared_ptr<void>(), devices_.get());
}

std::shared_ptr<ConfigureNameplateWindow> DeviceWindows::nameplateShared() {
    return std::shared_ptr<ConfigureNameplateWindow>(std::shared_ptr<void>(), nameplate_.get());
}

// Later calls return the same window; the logic it is built over already holds the state.
DevicesWindow& DeviceWindows::devicesWindow() {
    if (!devicesWindow_) {
        devicesWindow_ = std::make_unique<DevicesWindow>(*devices_);
        devicesWindow_->setObjectName(QStringLiteral("manageDevices"));
    }
    return *devicesWindow_;
}

NameplateWindow& DeviceWindows::nameplateWindow() {
    if (!nameplateWindow_) {
        nameplateWindow_ = std::make_unique<NameplateWindow>(*nameplate_);
        nameplateWindow_->setObjectName(QStringLiteral("configureNameplateWindow"));
    }
    return *nameplateWindow_;
}

void DeviceWindows::openManageDevicesWindow() { BringToFront(devicesWindow()); }

// The diagnostics run ends first. The nameplate sender then gets up to 5000 ms; a timeout is only
// logged and the quit goes on.
void DeviceWindows::EndDeviceWindowWork() {
    devices_->QuitDiagnostics();
    devices_->WaitForDiagnosticsToEnd();
    if (!nameplate_->WaitForNameplateSender(kNameplateWaitBound))
        sharedDebugLog().WriteToLogFile("DeviceWindows: the nameplate text was still being sent at quit");
}

std::int32_t DeviceWindows::nNumberOfDevices() const { return controller_.nNumberOfDevices(); }

OrventDevices* DeviceWindows::orventDevice(int slot) { return controller_.aoOrventDevices(slot); }

std::string DeviceWindows::GetDeviceNameFromDeviceType(DeviceTypeCode type) const {
    // Binding to MainWindowServices selects that interface's GetDeviceNameFromDeviceType.
    const MainWindowServices& services = controller_;
    return services.GetDeviceNameFromDeviceType(type);
}

void DeviceWindows::UpdateKelsaForStatusForSelectedDevice(std::string_view connectionCode, int slot) {
    const std::optional<ConnectionId> id = connectionOfCode(connectionCode);
    // A code that matches no connection is logged and dropped; no connection is touched.
    if (!id) {
        sharedDebugLog().WriteToLogFile("DeviceWindows: no connection has the code " +
                                        std::string(connectionCode));
        return;
    }
    controller_.connections().connection(*id).UpdateKelsaForStatusForSelectedDevice(slot);
}

std::optional<std::string> DeviceWindows::sfbFullUserName() const {
    // An empty source answers nullopt instead of being called.
    return sfbFullUserName_ ? sfbFullUserName_() : std::nullopt;
}

void DeviceWindows::closeManageDevicesWindow() {
    // A window never built was never shown: only its logic hears of the close.
    if (devicesWindow_) {
        devicesWindow_->close();
    } else {
        (void)devices_->windowShouldClose();
    }
}

void DeviceWindows::closeConfigureNameplateWindow() {
    // A nameplate window that was never built needs nothing; unlike the Devices case, its logic is
    // not told.
    if (nameplateWindow_) nameplateWindow_->close();
}

// Builds the window hidden on first use; BringToFront then shows it.
void DeviceWindows::openNameplateConfigurationWindow() { BringToFront(nameplateWindow()); }
