#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/MainUiHooks.h"
#include "devices/ConfigureNameplateWindow.h"
#include "devices/DeviceWindowServices.h"
#include "devices/LightVocabulary.h"
#include "devices/Manage_Devices.h"

class Clock;
class ConfigurationSettings;
class DevicesWindow;
class MainLoop;
class NameplateWindow;
class OrventConnectMainUi;
class SystemLog;

// The Devices and nameplate windows of the running application: their logic, their widgets (built
// when first asked for; the user opens them from the menu) and the main window controller as they
// see it.
// Lives on the UI thread, from after the controller was made until before it goes.
class DeviceWindows final : public DeviceWindowServices {
public:
    // How long the quit waits for the nameplate sender. A diagnostics run needs no bound of its
    // own: once ended from the UI thread it finishes its current pause and the exit pause, no more.
    static constexpr std::chrono::milliseconds kNameplateWaitBound{5000};

    struct World {
        OrventConnectMainUi& controller;
        ConfigurationSettings& settings;
        SystemLog& systemLog;
        MainLoop& loop;
        Clock& diagnosticsClock;  // the pauses of a diagnostics run
        Localize localize = KeyAsText;
        // The running user's full name (default: from the password database).
        ConfigureNameplateWindow::NameSource systemUserFullName = {};
        // The Skype for Business connection's signed-in user name (default: none is known).
        ConfigureNameplateWindow::NameSource sfbFullUserName = {};
    };

    explicit DeviceWindows(World world);
    // Ends a diagnostics run and waits for it before the windows and their logic go.
    ~DeviceWindows() override;
    DeviceWindows(const DeviceWindows&) = delete;
    DeviceWindows& operator=(const DeviceWindows&) = delete;

    // The controller's entries for these windows, reaching them through at; while at holds
    // nothing (before the windows are made, after they went) the entries do nothing.
    static void addHooks(MainUiHooks& hooks, const std::unique_ptr<DeviceWindows>& at);

    Manage_Devices& devices() { return *devices_; }
    ConfigureNameplateWindow& nameplate() { return *nameplate_; }
    // The logic as process-wide shared pointers that do not own it (for ProcessWide installs).
    std::shared_ptr<Manage_Devices> devicesShared();
    std::shared_ptr<ConfigureNameplateWindow> nameplateShared();
    // The windows, built hidden now if they were never asked for; until then the logic keeps
    // their state.
    DevicesWindow& devicesWindow();
    NameplateWindow& nameplateWindow();

    // Brings the Devices window to the front and makes it the active one.
    void openManageDevicesWindow();
    // The quit's part: a diagnostics run is ended and waited for, then the nameplate sender.
    void EndDeviceWindowWork();

    // ---- DeviceWindowServices
    std::int32_t nNumberOfDevices() const override;
    OrventDevices* orventDevice(int slot) override;
    std::string GetDeviceNameFromDeviceType(DeviceTypeCode type) const override;
    void UpdateKelsaForStatusForSelectedDevice(std::string_view connectionCode, int slot) override;
    std::optional<std::string> sfbFullUserName() const override;
    void closeManageDevicesWindow() override;
    void closeConfigureNameplateWindow() override;
    void openNameplateConfigurationWindow() override;

private:
    OrventConnectMainUi& controller_;
    ConfigureNameplateWindow::NameSource sfbFullUserName_;
    // The logic before the widgets: a window must not outlive its logic.
    std::unique_ptr<Manage_Devices> devices_;
    std::unique_ptr<ConfigureNameplateWindow> nameplate_;
    std::unique_ptr<DevicesWindow> devicesWindow_;
    std::unique_ptr<NameplateWindow> nameplateWindow_;
};
