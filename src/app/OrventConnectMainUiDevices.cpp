// The light slots of the main window controller: discovery, names, stored assignments, hot-plug,
// the Mute devices state and the resets.
#include <algorithm>
#include <mutex>

#include "app/OrventConnectMainUi.h"
#include "connections/core/ConnectionPage.h"
#include "connections/core/ManageConnections.h"
#include "connections/set/ConnectionSet.h"
#include "core/ConfigurationSettings.h"
#include "core/DebugLog.h"
#include "core/GuardedSteps.h"
#include "core/Localizer.h"
#include "core/SharedLocks.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"

namespace {

// The list a slot holds when its light has no connection. WithCode replaces it instead of
// appending to it, and step 10 of initKelsaDevices treats only slots holding exactly this value as
// new lights.
constexpr std::string_view kNoApp = "NOAPP";

// One stored key per slot, indexed by slot number 0-4. GetConnectedApplicationNameFromSettings
// checks the range before indexing, and SaveDeviceAppConfiguration walks every key.
constexpr PlainKey kDeviceKeys[] = {PlainKey::ApplicationDevice0, PlainKey::ApplicationDevice1,
                                    PlainKey::ApplicationDevice2, PlainKey::ApplicationDevice3,
                                    PlainKey::ApplicationDevice4};

// The Connect button's list edit: a light without a connection takes the code; any other list
// gets it appended once.
std::string WithCode(const std::string& codes, std::string_view code) {
    if (codes.empty() || codes == kNoApp) return std::string(code);
    std::size_t start = 0;
    // Walks the comma-separated entries; the <= lets the last entry, which ends at size(), be
    // tested. Example: with codes "A,B" and code "B", the first entry ends at 1 and start becomes
    // 2; the second ends at min(npos, 3) = 3 and matches, so the list comes back unchanged. With
    // code "C", start becomes 4, the loop ends and "A,B,C" is returned.
    while (start <= codes.size()) {
        // find gives npos past the last comma; min clamps it to size() so substr gets an exact
        // length.
        const std::size_t end = std::min(codes.find(',', start), codes.size());
        if (std::string_view(codes).substr(start, end - start) == code) return codes;
        start = end + 1;
    }
    return codes + "," + std::string(code);
}

}  // namespace

void OrventConnectMainUi::InitDeviceListArray() {
    if (slots_[0]) return;  // made once; the connections hold on to them
    const Localizer& localizer = world_.localizer;
    for (std::size_t j = 0; j < slots_.size(); ++j) {
        // Each slot gets the controller as its services, the set, the lights' clock and a lookup
        // that captures the localizer by reference. This is sound because everything in world
        // outlives the controller.
        slots_[j] = std::make_unique<OrventDevices>(
            *this, *connections_, world_.lightClock,
            [&localizer](std::string_view key) { return localizer.localizedString(key); },
            world_.lightHandoff);
        slots_[j]->Init();
        // The index matches the array position here; step 4 of initKelsaDevices sets it again for
        // each present light.
        slots_[j]->SetDeviceIndex(static_cast<std::int32_t>(j));
    }
}

void OrventConnectMainUi::initKelsaDevices() {
    GuardedSteps steps("OrventConnectMainUi: initKelsaDevices");
    trace("initKelsaDevices");
    bool found = false;
    std::int32_t count = 0;
    // When discovery fails inside its guard, the remaining steps are skipped. The count is clamped
    // to 0..kMaxKelsaDevices before it is stored.
    if (!steps.run("1 FindDevices", [&] {
            found = FindDevices(&count);
            nNumberOfDevices_ = std::clamp<std::int32_t>(count, 0, kMaxKelsaDevices);
        }))
        return;
    // The mute menu goes off first so it stays off when no light is found; step 11 turns it on
    // again only for a sound light.
    steps.run("2 mute menu off", [&] {
        muteMenuEnabled_ = false;
        if (hooks_.setMuteMenuEnabled) hooks_.setMuteMenuEnabled(false);
    });
    // No light, or a found count of zero: the windows close and the function returns before step
    // 5, so bDeviceListsLoaded_ is left as it was.
    if (!found || nNumberOfDevices_ == 0) {
        steps.run("3 no light", [&] {
            hook(hooks_.closeMainWindow, "the main window");
            hook(hooks_.closeConnectionsWindow, "the Connections window");
            hook(hooks_.closeDevicesWindow, "the Devices window");
            hook(hooks_.closeNameplateWindow, "the nameplate window");
            if (hooks_.diagnosticsRunning && hooks_.diagnosticsRunning())
                hook(hooks_.quitDiagnostics, "QuitDiagnostics");
        });
        return;
    }
    // One read of the atomic count, so steps 4, 10 and 11 all loop over the same number of slots.
    const int present = nNumberOfDevices_;
    steps.run("4 present lights", [&] {
        const auto records = asDeviceInfo();
        for (int i = 0; i < present; ++i) {
            OrventDevices& light = *slots_[static_cast<std::size_t>(i)];
            const DeviceTypeCode type = records[static_cast<std::size_t>(i)].byType;
            light.SetDeviceIndex(i);
            light.SetDeviceName(GetDeviceNameFromDeviceType(type));
            light.SetDeviceType(type);
        }
    });
    steps.run("5 stored lists", [&] {
        // All slots take their stored list, not only present ones, so an absent light's assignment
        // is written back unchanged by the next save.
        for (int i = 0; i < kMaxKelsaDevices; ++i) {
            // A key that was never written gives the slot no list.
            slots_[static_cast<std::size_t>(i)]->SetConnectedApplication(
                GetConnectedApplicationNameFromSettings(i).value_or(""));
        }
        // From here on, SaveDeviceAppConfiguration writes the slots' lists instead of keeping the
        // stored ones.
        bDeviceListsLoaded_ = true;
    });
    steps.run("6 page controls", [&] {
        for (ConnectionId id : kMainUiConnectionOrder) {
            PresenceSource& c = connection(id);
            ConnectionPage* page = c.page();
            // A connection whose page does not exist yet is skipped; the others enable or disable
            // their controls and device table together.
            if (!page) continue;
            const bool on = c.bAppConnectionEnabled();
            page->setAllConnectionControlsEnabled(on);
            if (on) {
                page->EnableDeviceFunctionsTable();
            } else {
                page->DisableDeviceFunctionsTable();
            }
        }
    });
    steps.run("7 light lists", [&] {
        UpdateKelsaDevicesList();
        hook(hooks_.updateDevicesWindowList, "the Devices window's light list");
        hook(hooks_.refreshTabs, "RefreshTabs");
    });
    steps.run("8 pending first run", [&] {
        // Runs once: the flag is cleared and saved, so later discoveries do not bring the window
        // forward again.
        if (!bApplicationRunningFirstTime_) return;
        hook(hooks_.bringConnectionsWindowToFront, "the Connections window");
        bApplicationRunningFirstTime_ = false;
        SaveAppConfigurationSettings();
    });
    steps.run("9 ResetKelsaDevices", [&] { ResetKelsaDevices(); });
    steps.run("10 new lights", [&] {
        for (int i = 0; i < present; ++i) {
            // Only a list that is exactly NOAPP counts; a slot whose key was never written holds
            // an empty list from step 5 and is skipped here.
            if (slots_[static_cast<std::size_t>(i)]->connectedApplication() != kNoApp) continue;
            for (ConnectionId id : kMainUiConnectionOrder) {
                // Every selected connection takes the light, so one new light can collect several
                // codes through WithCode.
                if (!world_.manager.IsSelected(id)) continue;
                // The others take it at the plug notice that follows start-up.
                if (id != ConnectionId::Manual && !bTableConnectionsInitialized_) continue;
                if (hooks_.connectPageLight) {
                    hooks_.connectPageLight(id, i);
                } else {
                    assignLight(id, i);
                }
            }
        }
    });
    steps.run("11 mute menu", [&] {
        bool music = false;
        // A single present sound light is enough to enable the menu and set bMusicDevicePresent_.
        for (int i = 0; i < present; ++i)
            music = music || IsSoundLight(slots_[static_cast<std::size_t>(i)]->byDeviceType());
        bMusicDevicePresent_ = music;
        muteMenuEnabled_ = music;
        if (hooks_.setMuteMenuEnabled) hooks_.setMuteMenuEnabled(music);
    });
    steps.run("12 Connect buttons", [&] { hook(hooks_.updateConnectButtons, "UpdateConnectButton"); });
    // After the resets of step 9, so a name display plugged in again shows the text.
    steps.run("13 nameplate text",
              [&] { hook(hooks_.updateNamePlateTextAfterDiscovery, "the nameplate text after discovery"); });
}

void OrventConnectMainUi::assignLight(ConnectionId id, int slot) {
    OrventDevices* light = aoOrventDevices(slot);
    // A null slot, or a slot at or past the current count, does nothing.
    if (!light || slot >= nNumberOfDevices_) return;
    PresenceSource& c = connection(id);
    // Order: the connection selects the slot, the list gains its code, all lists and the mute flag
    // are saved, the connection saves its own settings (result ignored), then the light shows its
    // status.
    c.SetnSelectedDeviceIndex(slot);
    light->SetConnectedApplication(WithCode(light->connectedApplication(), c.code()));
    SaveDeviceAppConfiguration();
    (void)c.SaveConfigSettings();
    c.UpdateKelsaForStatusForSelectedDevice(slot);
}

void OrventConnectMainUi::UpdateKelsaDevicesList() {
    const int present = nNumberOfDevices_;
    // With no light present, the pages' lists are left as they were.
    if (present < 1) return;
    std::vector<std::string> names;
    for (int i = 0; i < present; ++i) names.push_back(slots_[static_cast<std::size_t>(i)]->deviceName());
    for (ConnectionId id : kMainUiConnectionOrder) {
        if (hooks_.fillPageLightList) {
            hooks_.fillPageLightList(id, names);
        } else {
            // Without a page hook, only the connection's selection is reset to the first light.
            connection(id).SetnSelectedDeviceIndex(0);
        }
    }
}

std::optional<std::string> OrventConnectMainUi::GetConnectedApplicationNameFromSettings(int slot) const {
    // An out-of-range slot reads as no connection instead of indexing past kDeviceKeys; an
    // in-range slot returns whatever the store gives.
    if (slot < 0 || slot >= kMaxKelsaDevices) return std::string(kNoApp);
    return world_.settings.read(kDeviceKeys[slot]);
}

void OrventConnectMainUi::SaveDeviceAppConfiguration() {
    std::vector<SettingValue> values;
    // Until step 5 of initKelsaDevices has loaded them, the slots hold start values, so only the
    // mute flag is stored.
    if (bDeviceListsLoaded_) {
        for (int i = 0; i < kMaxKelsaDevices; ++i)
            values.push_back({kDeviceKeys[i], slots_[static_cast<std::size_t>(i)]->connectedApplication()});
    } else {
        sharedDebugLog().WriteToLogFile(
            "OrventConnectMainUi: light assignments not loaded yet, the stored ones are kept");
    }
    values.push_back({PlainKey::DevicesMuted, std::string(bDevicesMuted_ ? "Yes" : "No")});
    // The shared mutexSaveSettings serialises this store with other saves that take it; all values
    // go in one storeMany call.
    std::lock_guard lock(mutexSaveSettings);
    world_.settings.storeMany(values);
}

void OrventConnectMainUi::devicePlugged() {
    // Discovery first, then each connection hears the plug, then the full reset; deviceUnplugged
    // keeps the same order.
    initKelsaDevices();
    for (ConnectionId id : kMainUiConnectionOrder) connection(id).OnDevicePlug();
    ResetAll();
}

void OrventConnectMainUi::deviceUnplugged() {
    initKelsaDevices();
    for (ConnectionId id : kMainUiConnectionOrder) connection(id).OnDeviceUnPlug();
    ResetAll();
}

void OrventConnectMainUi::ResetAll() {
    // The lights are reset, each connection's threads are cleaned up, the whole wake path runs,
    // and then each connection repaints every light it has configured.
    ResetKelsaDevices();
    for (ConnectionId id : kMainUiConnectionOrder) connection(id).CleanUpThreads();
    RestoreOnResume();
    for (ConnectionId id : kMainUiConnectionOrder)
        connection(id).UpdateKelsaForStatusForAllDevicesConfigured();
}

void OrventConnectMainUi::menuitemMuteDevices_Clicked() {
    // The flag toggles, and the menu check mirrors the new value. Only enabled connections
    // repaint, and the flag is saved with the lists.
    bDevicesMuted_ = !bDevicesMuted_;
    muteMenuChecked_ = bDevicesMuted_;
    if (hooks_.setMuteMenuChecked) hooks_.setMuteMenuChecked(muteMenuChecked_);
    for (ConnectionId id : kMainUiConnectionOrder) {
        PresenceSource& c = connection(id);
        if (c.bAppConnectionEnabled()) c.UpdateKelsaForStatusForAllDevicesConfigured();
    }
    SaveDeviceAppConfiguration();
}

void OrventConnectMainUi::ResetKelsaDevices() {
    // The clamp keeps the loop inside the slots even if the count lies outside
    // 0..kMaxKelsaDevices; slots not made yet are skipped.
    const int present = std::clamp<int>(nNumberOfDevices_, 0, kMaxKelsaDevices);
    for (int i = 0; i < present; ++i)
        if (slots_[static_cast<std::size_t>(i)]) slots_[static_cast<std::size_t>(i)]->ResetDovovidaza();
}

void OrventConnectMainUi::ResetNameDisplayText() {
    const int present = std::clamp<int>(nNumberOfDevices_, 0, kMaxKelsaDevices);
    // Only lights with this type code get their name display cleared; the result of the clear is
    // ignored.
    for (int i = 0; i < present; ++i)
        if (GetDeviceTypeCode(i) == 17) (void)ClearTextOnNameDisplay(static_cast<std::uint8_t>(i));
}
