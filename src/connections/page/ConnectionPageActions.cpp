// The page actions: Connect / Disconnect, Identify and the Active box.
#include "connections/core/ConnectionHost.h"
#include "connections/core/ManageConnections.h"
#include "connections/core/ManualConnection.h"
#include "connections/page/ConnectionCodeList.h"
#include "connections/page/ConnectionPageLogic.h"
#include "core/DebugLog.h"
#include "core/MainLoop.h"
#include "core/SharedLocks.h"
#include "devices/OrventDevices.h"

void ConnectionPageLogic::UpdateConnectButton() {
    OrventDevices* light = chosenLight();
    state_.connectTitle = light && CarriesConnectionCode(light->connectedApplication(), connection_.code())
                              ? "Disconnect"
                              : "Connect";
    changed();
}

void ConnectionPageLogic::clickConnect() {
    const int slot = state_.selectedLight;
    if (slot < 0 || slot >= services_.host.nNumberOfDevices() || slot >= kMaxLightSlots) return;
    OrventDevices* light = services_.host.aoOrventDevices(slot);
    if (!light) return;
    connection_.SetnSelectedDeviceIndex(slot);
    if (state_.connectTitle == "Connect") {
        light->SetConnectedApplication(AddConnectionCode(light->connectedApplication(), connection_.code()));
        EnableDeviceFunctionsForActivities();
        RefreshActivityTable();
        services_.host.SaveDeviceAppConfiguration();
        save();
        connection_.UpdateKelsaForStatusForSelectedDevice(slot);
        state_.connectTitle = "Disconnect";
    } else if (state_.connectTitle == "Disconnect") {
        light->ResetDovovidaza();
        light->SetConnectedApplication(
            RemoveConnectionCode(light->connectedApplication(), connection_.code()));
        DisableDeviceFunctionsForActivities();
        RefreshActivityTable();
        // A light shared with other connections shows what they have to show.
        reapply(profile_.disconnectReapply(), true, false);
        services_.host.SaveDeviceAppConfiguration();
        save();
        state_.connectTitle = "Connect";
    }
    changed();
}

void ConnectionPageLogic::reapply(std::span<const ConnectionId> order, bool enabledOnly, bool skipOffline) {
    for (ConnectionId id : order) {
        PresenceSource& other = services_.connections.connection(id);
        if (enabledOnly && !other.bAppConnectionEnabled()) continue;
        if (skipOffline && other.currentStatus() == "Offline") continue;
        other.UpdateKelsaForStatusForAllDevicesConfigured();
    }
}

// ---- Identify

void ConnectionPageLogic::clickIdentify() {
    const int slot = state_.selectedLight;
    if (state_.identifying || slot < 0 || slot >= services_.host.nNumberOfDevices() || slot >= kMaxLightSlots)
        return;
    OrventDevices* light = services_.host.aoOrventDevices(slot);
    if (!light) return;
    connection_.SetnIndexIdentification(slot);
    // Counted per light: another page's Identify on the same light keeps it in the mode until both end.
    light->SetbIdentificationMode(true);
    // The button and the light list wait from the click on, so a second click cannot start another.
    keptHelpTitle_ = state_.helpTitle;
    keptHelpText_ = state_.helpText;
    setHelp(IdentifyHelpKeys(profile_));
    state_.identifying = true;
    changed();
    waitForIdentify();
    identifyThread_ = std::jthread([this, light] { identifyOnThread(*light); });
}

void ConnectionPageLogic::identifyOnThread(OrventDevices& light) {
    // The phases and their pauses run on the light's worker, after a blink cycle in progress; this
    // thread waits for them to end before the page and the light's status come back.
    if (IsLegacyCodeLight(light.byDeviceType())) {
        light.SetbStopBlinking(true);
        light.SetlightColor(t("color-green"));
        for (int i = 0; i < kIdentifyBlinks; ++i) {
            light.UpdateDovovIdazaColor();
            light.Pause(kIdentifyBlinkPhase);
            light.ResetDovovIdazaForKelsaDevices1020();
            light.Pause(kIdentifyBlinkPhase);
        }
        light.ResetDovovidaza();
    } else {
        light.SetlightColor(t("color-green"));
        light.UpdateDovovIdazaColor();
        light.SelectLightFlashSpeed(3);
        light.StartLightFlash();
        light.Pause(kIdentifyFlash);
        light.ResetDovovidaza();
    }
    (void)light.WaitForLightWork(kIdentifyWaitBound);
    // The page is the main thread's; the mark says whether it still exists when the call runs.
    services_.loop.post([this, alive = alive_] {
        if (!*alive) return;
        state_.helpTitle = keptHelpTitle_;
        state_.helpText = keptHelpText_;
        state_.identifying = false;
        // The list and the button come back even when the connection was switched off meanwhile.
        state_.lightListEnabled = state_.identifyEnabled = true;
        changed();
    });
    light.SetbIdentificationMode(false);
    light.ResetDovovidaza();
    for (ConnectionId id : profile_.identifyOrder)
        services_.connections.connection(id).UpdateKelsaForStatusForAllDevicesConfigured();
}

void ConnectionPageLogic::waitForIdentify() {
    if (identifyThread_.joinable()) identifyThread_.join();
}

// ---- Active

void ConnectionPageLogic::clickActive(bool checked) {
    state_.active = checked;
    ManageConnections& manager = services_.manager;
    if (isManual()) {
        manual_.buttonCheckBoxActiveManual_Clicked(checked);
        UpdateConnectButton();
        return;
    }
    if (checked) {
        if (manager.IsManualConnectionEnabled()) manual_.SwitchOffForOtherConnection();
        manager.SetEnabled(connection_.id(), true);
        connection_.EnableApplicationConnection();
        // The hub's listener runs for the rest of the run once started; switching off leaves it.
        if (connection_.id() == ConnectionId::Dexa) services_.host.ConnectToDexaServerAndListen();
    } else {
        manager.SetEnabled(connection_.id(), false);
        connection_.DisableApplicationConnection();
        reapply(profile_.activeOffReapply(), false, true);
    }
    UpdateConnectButton();
    manager.SaveConnectionsSettings();
    changed();
}
