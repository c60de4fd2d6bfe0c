#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connections/core/ConnectionTable.h"

// A downloaded newer version, as the update dialog offers it.
struct UpdateOffer {
    std::string versionNewOfApp;
    std::string oldVersion;  // the running version
    std::string htmlString;  // the release notes
    std::filesystem::path package;
};

// The windows, pages and services the main window controller drives but does not own. The
// composition root fills what exists; an empty entry is skipped with a debug-log line (the
// controller still does its own part of the step).
struct MainUiHooks {
    using Action = std::function<void()>;
    using Flag = std::function<bool()>;
    using ForConnection = std::function<void(ConnectionId)>;

    // ---- Windows
    Action closeMainWindow;
    Action bringMainWindowToFront;
    Action closeConnectionsWindow;
    Action bringConnectionsWindowToFront;
    Action closeDevicesWindow;
    Action closeNameplateWindow;

    // ---- Devices and nameplate window logic
    Action initializeDevicesWindow;  // Manage_Devices InitializeVariables
    Action updateDevicesWindowList;  // Manage_Devices UpdateDeviceList
    Flag diagnosticsRunning;         // Manage_Devices bDiagnosticsModeLocal
    Action quitDiagnostics;
    Action initializeNameplateWindow;
    Action updateNamePlateText;
    // After a discovery that found lights: the text goes to the name displays even when it repeats
    // the last one, since a display plugged in again starts blank.
    Action updateNamePlateTextAfterDiscovery;
    // At quit: ends a diagnostics run and waits (bounded) for it and for the nameplate sender, so
    // neither touches a light after the lights were reset.
    Action endDeviceWindowWork;

    // ---- Main window and pages
    Action preparePages;       // status tables without selection highlight, the Sfb Active title colour
    ForConnection updatePage;  // the connection's UpdateUi
    Action refreshTabs;
    // Gives every present light to the connection (ApplyAllDevicesTo<X>).
    ForConnection applyAllDevicesTo;
    Action updateConnectButtons;
    Action customizeEdition;
    // The Mute devices menu item: enabled (with its action) or not, checked or not.
    std::function<void(bool)> setMuteMenuEnabled;
    std::function<void(bool)> setMuteMenuChecked;
    // Empties the page's light list, adds these names and chooses entry 0, then runs the list
    // handler. Without a page the connection's chosen light becomes slot 0.
    std::function<void(ConnectionId, const std::vector<std::string>&)> fillPageLightList;
    // Chooses a light in the page's list, runs its list handler, then its Connect handler.
    // Without a page the controller makes the same list edit on the light itself.
    std::function<void(ConnectionId, int slot)> connectPageLight;

    // ---- Connection manager and services
    Action applyConfiguredConnectionSettings;  // OK of the Connections window
    // Once the connection registry has loaded: the Connections window shows its first row.
    Action initializeConnectionsWindow;
    Action enableIVESAccess;
    Action connectSfbIfRequired;    // automatic connection on, then connect when tried last time
    Action connectTeamsIfRequired;  // likewise
    Action connectDexaServerAndListen;
    // The Cisco Jabber page's file; it is loaded while Cisco Jabber is enabled.
    std::function<void(const std::string&)> loadJabberPage;
    // The update dialog for a downloaded package, replacing the one shown before.
    std::function<void(const UpdateOffer&)> promptUserToInstallUpdate;
    // The update options window with the stored flag and frequency, replacing the one shown before.
    std::function<void(const std::optional<std::string>& enableUpdates,
                       const std::optional<std::string>& frequencyDays)>
        openUpdateOptions;
    Action priorityTick;           // timerMonitorHighPriorityApp_Tick
    Action disconnectFromServers;  // Sfb, Teams, Cjab
    Action exitDexaServer;
    Action stopServiceTimers;  // Sfb monitor, Teams monitor, Teams token

    // Receives the name of every step as it begins (start-up, sleep, wake, quit, discovery).
    std::function<void(std::string_view)> trace;
};
