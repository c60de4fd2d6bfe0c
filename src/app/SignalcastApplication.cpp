/*
 * Runs the whole application inside an existing QApplication and then takes it down in a fixed
 * order. A later launch is turned away through the session-bus claim and the instance lock.
 * Process-wide services come next: settings, localizer, secret store, connection manager, URL
 * opener and web helper. Inside an inner scope the main window, the controller, the tabs and the
 * wiring objects are built. Hooks are created before the objects they call and reach them through
 * unique_ptr references that are filled in later. After the event loop ends, these objects are
 * reset, their registrations are cleared in dependency order, the settings are flushed and the
 * exit status is returned.
 */
#include "app/SignalcastApplication.h"

#include <QAction>
#include <QApplication>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/AppMenus.h"
#include "app/AppPlatform.h"
#include "app/BuildInfo.h"
#include "app/DesktopUrlOpener.h"
#include "app/DeviceWindows.h"
#include "app/InstanceLock.h"
#include "app/KelsaAppDelegate.h"
#include "app/LogindPowerMonitor.h"
#include "app/MainWindow.h"
#include "app/MainWindowTabs.h"
#include "app/OrventConnectMainUi.h"
#include "app/QtMainLoop.h"
#include "app/SingleInstance.h"
#include "app/StatusAreaIcon.h"
#include "app/TerminationSignals.h"
#include "app/UpdateWindows.h"
#include "app/wiring/CjabPageWiring.h"
#include "app/wiring/ConnectionsWiring.h"
#include "app/wiring/TeamsWiring.h"
#include "app/wiring/ZoomBridgeService.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "connections/set/RelayAndHubServices.h"
#include "connections/window/ConnectDispatcher.h"
#include "core/Alerts.h"
#include "core/Clock.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/Localizer.h"
#include "core/PluginFolder.h"
#include "core/ProcessEnd.h"
#include "core/ProcessWide.h"
#include "core/ResourceFolder.h"
#include "core/SecretStore.h"
#include "core/SettingsProblemAlerts.h"
#include "core/SystemLog.h"
#include "core/UrlOpener.h"
#include "devices/ConfigureNameplateWindow.h"
#include "devices/Manage_Devices.h"
#include "services/keyring/SecretStoreChoice.h"
#include "services/update/PackageVerifier.h"
#include "services/update/UpdateFeedClient.h"
#include "ui/CjabHelperPage.h"
#include "ui/WebHelper.h"

// Each hook captures ui by reference and forwards to one of its methods, so ui must outlive every
// hook. RediscoverLights, for example, calls initKelsaDevices.
KelsaAppHooks ControllerHooks(OrventConnectMainUi& ui) {
    KelsaAppHooks hooks;
    hooks.Initialize = [&ui] { ui.Initialize(); };
    hooks.SetPowerModeSleep = [&ui](bool sleeping) { ui.SetPowerModeSleep(sleeping); };
    hooks.OnSystemSleep = [&ui] { ui.OnSystemSleep(); };
    hooks.RediscoverLights = [&ui] { ui.initKelsaDevices(); };
    hooks.RestoreOnResume = [&ui] { ui.RestoreConnectionsOnResume(); };
    hooks.HandleReopen = [&ui] { ui.HandleReopen(); };
    hooks.SaveConfigSettings = [&ui] { ui.SaveConfigSettings(); };
    hooks.CleanUpConnectionThreads = [&ui] { ui.CleanUpConnectionThreads(); };
    hooks.DisconnectFromServers = [&ui] { ui.DisconnectFromServers(); };
    hooks.ExitDexaServer = [&ui] { ui.ExitDexaServer(); };
    hooks.BeginShutdown = [&ui] { ui.BeginShutdown(); };
    hooks.ResetKelsaDevices = [&ui] { ui.ResetKelsaDevices(); };
    hooks.ResetNameDisplayText = [&ui] { ui.ResetNameDisplayText(); };
    hooks.CleanupAllThreads = [&ui] { ui.CleanupAllThreads(); };
    hooks.StopTimers = [&ui] { ui.StopTimers(); };
    hooks.ReleaseDevices = [&ui] { ui.ReleaseDevices(); };
    return hooks;
}

namespace {

// What the windows offer the controller so far; the other windows join here.
MainUiHooks WindowHooks(MainWindow& window, const std::unique_ptr<DeviceWindows>& deviceWindows,
                        const std::unique_ptr<ConnectionsWiring>& connections,
                        const std::unique_ptr<AppMenus>& menus,
                        const std::unique_ptr<CjabPageWiring>& cjabPage,
                        const std::unique_ptr<UpdateWindows>& updateWindows) {
    // The unique_ptrs are still empty at this point. Each addHooks therefore receives the owning
    // pointer by reference, so its hooks see the object once RunSignalcast builds it.
    MainUiHooks hooks;
    hooks.closeMainWindow = [&window] { window.close(); };
    hooks.bringMainWindowToFront = [&window] { window.bringToFront(); };
    DeviceWindows::addHooks(hooks, deviceWindows);
    ConnectionsWiring::addHooks(hooks, connections);
    AppMenus::addHooks(hooks, menus);
    CjabPageWiring::addHooks(hooks, cjabPage);
    UpdateWindows::addHooks(hooks, updateWindows);
    return hooks;
}

// The keyring (or memory for the run) for sign-in secrets, and the user's alerts for settings problems.
void InstallSecretsAndSettingsAlerts(ConfigurationSettings& settings, MainLoop& loop,
                                     const Localizer& table) {
    // The closure keeps a reference to table, so the localizer must outlive both installed stores.
    const auto localize = [&table](std::string_view key) { return table.localizedString(key); };
    ProcessWide<SecretStore>::install(chooseSecretStore(sharedAlerts(), loop, localize));
    SettingsProblemAlerts::install(settings, loop, sharedAlerts(), localize);
}

// Tells the user once, after start-up, which older sign-in records stay in the settings file
// without a keyring, and how to remove them.
ManageConnections::OldRecordNotice OldRecordAlert(MainLoop& loop, const Localizer& table) {
    return [&loop, &table](const std::vector<std::string>& keys, const std::filesystem::path& file) {
        std::string names;
        // The keys are joined with commas, so {"a", "b"} becomes "a, b".
        for (const std::string& key : keys) names += (names.empty() ? "" : ", ") + key;
        // With two arguments, QString::arg fills the lowest-numbered placeholders: the names go
        // into the first and the file path into the second.
        const QString text = QString::fromStdString(table.localizedString("secrets-oldRecord"))
                                 .arg(QString::fromStdString(names), QString::fromStdString(file.string()));
        // Posting shows the alert on the main thread in a later turn of the loop. The text is
        // copied into the task as a std::string.
        loop.post([text = text.toStdString()] { (void)sharedAlerts().display("Signalcast", text); });
    };
}

}  // namespace

int RunSignalcast() {
    // The delegate stays null until the application delegate exists and again after the event loop
    // ends, so a reopen from a later launch outside that span does nothing.
    KelsaAppDelegate* delegate = nullptr;
    SingleInstance instance;
    const SingleInstance::Role role = instance.claim([&delegate] {
        if (delegate) delegate->applicationShouldHandleReopen();
    });
    // A later launch exits with 0 when the running instance accepted the hand-over, and with 1
    // when it did not answer.
    if (role == SingleInstance::Role::Secondary) {
        if (instance.handOver()) return 0;
        std::fputs("signalcast: Signalcast is already running but did not answer\n", stderr);
        return 1;
    }
    // The lock also finds an instance started without a session bus (or on another one).
    InstanceLock lock;
    switch (lock.acquire()) {
        case InstanceLock::Result::Acquired:
            break;
        case InstanceLock::Result::HeldElsewhere:
            std::fputs("signalcast: Signalcast is already running\n", stderr);
            return 0;
        case InstanceLock::Result::Unavailable:
            // Said here, not in the debug log, which the launch starts afresh.
            if (role == SingleInstance::Role::Alone)
                std::fprintf(stderr, "signalcast: running without the single-instance check (%s; %s)\n",
                             instance.problem().c_str(), lock.problem().c_str());
            break;
    }

    AppPlatform platform;
    // What loading the settings and choosing the secret store say reaches the launch's fresh log.
    sharedDebugLog().holdMessages();
    auto settings =
        std::make_shared<ConfigurationSettings>(ConfigurationSettings::defaultFile(), &platform.mainLoop());
    ProcessWide<ConfigurationSettings>::install(settings);
    auto localizer = std::make_shared<Localizer>(Localizer::defaultTable());
    ProcessWide<Localizer>::install(localizer);
    // This call needs both the settings and the localizer that were just made, so it comes after
    // them.
    InstallSecretsAndSettingsAlerts(*settings, platform.mainLoop(), *localizer);
    // The manager is built over the settings object and is released before the settings at the
    // end.
    auto manager = std::make_shared<ManageConnections>(*settings);
    manager->setOldRecordNotice(OldRecordAlert(platform.mainLoop(), *localizer));
    ProcessWide<ManageConnections>::install(manager);
    RealClock lightClock;
    ProcessWide<UrlOpener>::install(std::make_shared<DesktopUrlOpener>());
    // Web pages live in the web helper, started when a page is needed; it goes after its pages.
    ProcessWide<WebHelper>::install(WebHelper::createShared());

    // The update feed over verified https to the configured host; its threads end right after
    // the main loop, before anything their answers reach goes.
    UpdateFeedClient::Config feedConfig;
    feedConfig.baseUrl = BuildInfo::kUpdateFeedBaseUrl;
    feedConfig.runningVersion = BuildInfo::kVersion;
    feedConfig.package.keyring = BuildInfo::kUpdateKeyring;
    feedConfig.package.debianPackage = BuildInfo::kDebianPackage;
    const PackageVerifier packageVerifier(feedConfig.package);
    // The feed client lives outside the inner scope and is stopped explicitly once the event loop
    // ends.
    UpdateFeedClient updateFeed(feedConfig, sharedDebugLog(), sharedSystemLog());

    int status = 0;
    {
        // The scope makes the window and everything built in it go before the final flush of the
        // settings and the clearing of the process-wide services.
        MainWindow window;
        // Made once the controller exists (they read it); its hooks reach them through these.
        std::unique_ptr<DeviceWindows> deviceWindows;
        std::unique_ptr<ConnectionsWiring> connectionsWiring;
        std::unique_ptr<TeamsWiring> teamsWiring;
        std::unique_ptr<AppMenus> menus;
        std::unique_ptr<CjabPageWiring> cjabPage;
        std::unique_ptr<UpdateWindows> updateWindows;
        std::unique_ptr<RelayAndHubServices> relayAndHub;
        // provideHooks receives this pointer by reference. It is set once the tabs exist and
        // cleared before they are destroyed.
        MainWindowTabs* tabsInstalled = nullptr;
        MainUiHooks hooks =
            WindowHooks(window, deviceWindows, connectionsWiring, menus, cjabPage, updateWindows);
        MainWindowTabs::provideHooks(hooks, tabsInstalled);
        const Localize localize = [&table = *localizer](std::string_view key) {
            return table.localizedString(key);
        };
        // The controller receives the hooks now, but most of them only take effect once the wiring
        // objects below have been made.
        OrventConnectMainUi ui({*settings,
                                *localizer,
                                *manager,
                                platform.mainLoop(),
                                lightClock,
                                sharedSystemLog(),
                                ResourceFolder(),
                                &updateFeed,
                                {}},
                               hooks);
        MainWindowTabs tabs(*window.mainTabView(),
                            {ui, *manager, lightClock, platform.mainLoop(), sharedAlerts(), localize});
        tabsInstalled = &tabs;
        ProcessWide<ConnectionSet>::install(ui.connectionsShared());
        // The Zoom bridge plug-in from the program's private plug-in folder, never the search path.
        ZoomBridgeService zoomBridge(ui.connections().zoom(), privatePluginFolder() / "libvantle.so");
        InstallOrventConnectMainUi(&ui);
        // The device windows read the wiring's user name through a lambda, because the wiring is
        // made after them; until it exists the lambda answers nullopt.
        deviceWindows = std::make_unique<DeviceWindows>(DeviceWindows::World{
            ui,
            *settings,
            sharedSystemLog(),
            platform.mainLoop(),
            lightClock,
            [&table = *localizer](std::string_view key) { return table.localizedString(key); },
            {},
            [&connectionsWiring] {
                return connectionsWiring ? connectionsWiring->sfbFullUserName() : std::nullopt;
            }});
        ProcessWide<Manage_Devices>::install(deviceWindows->devicesShared());
        ProcessWide<ConfigureNameplateWindow>::install(deviceWindows->nameplateShared());
        connectionsWiring = std::make_unique<ConnectionsWiring>(ConnectionsWiring::World{
            ui, *manager, platform.mainLoop(), sharedAlerts(), localize, hooks.refreshTabs,
            hooks.applyAllDevicesTo, hooks.updateConnectButtons, hooks.updateNamePlateText});
        teamsWiring = std::make_unique<TeamsWiring>(
            TeamsWiring::World{*connectionsWiring, ui.connections().teams(), *manager, platform.mainLoop(),
                               lightClock, sharedAlerts(), localize, *settings});
        relayAndHub =
            std::make_unique<RelayAndHubServices>(ui.connections(), *manager, *settings, sharedSystemLog());
        // The connect dispatcher sends both the IVES and the Dexa entries to the relay and hub
        // operations.
        for (ConnectionId id : {ConnectionId::IVES, ConnectionId::Dexa})
            connectionsWiring->dispatcher().setEntry(id, relayAndHub->operations());
        cjabPage = std::make_unique<CjabPageWiring>(CjabPageWiring::World{
            ui.connections().cjab(), *manager, connectionsWiring->requests(), platform.mainLoop(),
            sharedAlerts(), sharedSystemLog(), &window,
            [](QObject* parent, const CjabPageHost::Callbacks& callbacks) -> CjabPageHost* {
                return new CjabHelperPage(sharedWebHelper(), parent, callbacks);
            }});
        // The menu actions reach the device windows and the wiring through their owning pointers.
        // Quit stops the event loop, so the teardown below runs.
        menus = std::make_unique<AppMenus>(AppMenus::World{
            window, sharedAlerts(), localize, [&ui] { return ui.nNumberOfDevices(); }, ResourceFolder(),
            [&connectionsWiring] { connectionsWiring->menuitemConnections_Clicked(); },
            [&deviceWindows] { deviceWindows->openManageDevicesWindow(); },
            [&deviceWindows] { deviceWindows->openNameplateConfigurationWindow(); },
            [&ui] { ui.menuitemMuteDevices_Clicked(); }, [&ui] { ui.menuitemResetDevices_Clicked(); },
            [&ui] { ui.CheckForUpdates(UpdateCheckSender::MenuItem); }, [&ui] { ui.OpenUpdateOptions(); },
            [] { QCoreApplication::quit(); }});
        updateWindows = std::make_unique<UpdateWindows>(UpdateWindows::World{
            *settings, sharedAlerts(), platform.mainLoop(), localize, [] { QCoreApplication::quit(); },
            [&packageVerifier](const std::filesystem::path& package, std::stop_token stop) {
                return packageVerifier.refusal(package, stop);
            }});
        // The close handler ignores what windowShouldClose answers.
        window.setCloseHandler([&ui] { (void)ui.windowShouldClose(); });

        LogindPowerMonitor power;
        // The delegate drives the controller through the hooks built from ui.
        KelsaAppDelegate appDelegate(power, sharedDebugLog(), ControllerHooks(ui), std::cout);
        // From here on, a reopen from a later launch reaches this delegate.
        delegate = &appDelegate;
        StatusAreaIcon statusIcon({menus->mainAppMenu(),
                                   menus->logo(),
                                   [&appDelegate] { appDelegate.applicationShouldHandleReopen(); },
                                   sharedAlerts(),
                                   localize,
                                   [&ui] { return ui.nNumberOfDevices(); },
                                   {}});

        // A termination signal quits the loop like the menu does, so the same teardown follows.
        TerminationSignals termination(platform.mainLoop(), [] { QCoreApplication::quit(); });
        // aboutToQuit fires before exec returns, so applicationWillTerminate runs while everything
        // still exists. The connection is kept so it can be cut before the delegate goes.
        const QMetaObject::Connection quitting =
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                             [&appDelegate] { appDelegate.applicationWillTerminate(); });

        window.show();
        // A zero-delay single shot runs on the first turn of the started event loop, after the
        // window has been shown.
        QTimer::singleShot(0, qApp, [&appDelegate, &statusIcon] {
            appDelegate.applicationDidFinishLaunching();
            statusIcon.afterLaunch();
        });
        status = QApplication::exec();
        if (ThreadLeftBehind()) {
            // The quit left a thread in the headset SDK, which may hold the SDK's locks or, while
            // loading it, the program loader's: the teardown below (joins of workers that load
            // libraries, the libraries' destructors at exit) could wait for it for ever. The quit's
            // steps have run; once the settings are written the process ends here.
            (void)settings->flush();
            EndProcessNow(status);
        }
        // The feed's threads stop first, before the objects that their answers reach are
        // destroyed.
        updateFeed.stop();
        // This pointer is cleared before appDelegate goes, because the single-instance handler
        // lives until the function returns.
        delegate = nullptr;
        QObject::disconnect(quitting);

        // Registrations are cleared before the objects that back them are destroyed.
        ProcessWide<ConfigureNameplateWindow>::install(nullptr);
        ProcessWide<Manage_Devices>::install(nullptr);
        // The close handler captures ui, so it is dropped before the controller goes.
        window.setCloseHandler({});
        // The wiring objects are reset roughly in reverse order of creation; the notes mark where
        // the order is forced.
        updateWindows.reset();
        menus.reset();
        teamsWiring.reset();
        cjabPage.reset();  // before the connect requests it uses
        connectionsWiring.reset();
        relayAndHub.reset();    // after the wiring, which stops the hub through it
        deviceWindows.reset();  // before the controller they read
        InstallOrventConnectMainUi(nullptr);
        ProcessWide<ConnectionSet>::install(nullptr);
        tabsInstalled = nullptr;
    }
    // The web helper is uninstalled only now, after its pages were destroyed with the inner scope.
    ProcessWide<WebHelper>::install(nullptr);
    ProcessWide<ManageConnections>::install(nullptr);
    // The manager holds a reference to the settings, so it is released before them.
    manager.reset();
    (void)settings->flush();
    ProcessWide<ConfigurationSettings>::install(nullptr);
    settings.reset();
    ProcessWide<Localizer>::install(nullptr);
    ProcessWide<UrlOpener>::install(nullptr);
    ProcessWide<SecretStore>::install(nullptr);
    return status;
}
