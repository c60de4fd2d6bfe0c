/*
 * Implements the behaviour every connection shares: switching on and off, resetting and updating
 * the lights that carry the connection's code, status words copied under a lock, and the
 * high-priority mark kept in the registry's PriorityWinner. Enable and Disable call the service
 * hooks around their steps and start or stop the reconnect monitor last. Light loops walk the
 * host's slot objects and hand each one to the class's updateLight. Hooks are copied out under
 * their own lock, so every hook call runs with no lock of the connection held.
 */
#include "connections/core/PresenceSource.h"

#include <algorithm>

#include "connections/core/ConnectionHost.h"
#include "connections/core/ConnectionPage.h"
#include "connections/core/ManageConnections.h"
#include "core/SharedLocks.h"
#include "core/StringUtils.h"
#include "devices/OrventDevices.h"
#include "devices/ToneLookups.h"

namespace {

// The code test is a containment check on the light's text, so an empty list never carries any
// code.
bool carriesCode(const std::string& codes, std::string_view code) {
    return !codes.empty() && sharedStringUtils().IsString1ContainsString2(codes, code);
}

}  // namespace

// An id outside the seven cases falls through and leaves the light as it is.
void ShowStatusOnLight(OrventDevices& light, ConnectionId id, std::string_view status) {
    switch (id) {
        case ConnectionId::Sfb:
            light.UpdateKelsaForSfbStatus(status);
            return;
        case ConnectionId::Teams:
            light.UpdateKelsaForTeamsStatus(status);
            return;
        case ConnectionId::Cjab:
            light.UpdateKelsaForCjabStatus(status);
            return;
        case ConnectionId::IVES:
            light.UpdateKelsaForIVESStatus(status);
            return;
        case ConnectionId::Dexa:
            light.UpdateKelsaForDexaStatus(status);
            return;
        case ConnectionId::Zoom:
            light.UpdateKelsaForZoomStatus(status);
            return;
        case ConnectionId::Manual:
            light.UpdateKelsaForManualStatus(status);
            return;
    }
}

// All three status words start at the profile's start status, and only the manual connection
// builds its value lists with the manual flag.
PresenceSource::PresenceSource(const ConnectionProfile& profile, ConnectionContext& context)
    : profile_(profile),
      context_(context),
      previousStatus_(profile.startStatus),
      currentStatus_(profile.startStatus),
      userStatus_(profile.startStatus),
      valueLists_(context.localize, profile.id == ConnectionId::Manual) {}

// Clearing the high-priority mark takes it only from this connection, so another winner keeps it.
// The three words are reset under one lock, so a reader never sees a mix of old and new words.
void PresenceSource::InitializeVariables() {
    bAppConnectionEnabled_ = false;
    SetbIsHighPriority(false);
    bStatusBusy_ = false;
    nSelectedDeviceIndex_ = -1;
    nIndexIdentification_ = 0;
    {
        std::lock_guard lock(statusMutex_);
        previousStatus_ = currentStatus_ = userStatus_ = std::string(profile_.startStatus);
    }
    if (auto h = hooks()) h->onInitializeVariables();
}

// The flag is set before the lights are reset and shown their status, so updateLight sees the
// connection as on. The reconnect monitor starts only after every other step.
void PresenceSource::EnableApplicationConnection() {
    auto h = hooks();
    if (h) h->beforeEnable();
    bAppConnectionEnabled_ = true;
    if (ConnectionPage* page = page_) {
        page->setConnectionControlsEnabled(true);
        page->EnableDeviceFunctionsTable();
    }
    ResetDovovidazas();
    UpdateKelsaForStatusForAllDevicesConfigured();
    if (h) h->afterEnable();
    if (ReconnectMonitor* monitor = reconnectMonitor_) monitor->startReconnectMonitor(id());
}

// The class's own step runs while the flag is still on. The monitor is stopped before
// beforeDisableReset and the light reset.
void PresenceSource::DisableApplicationConnection() {
    auto h = hooks();
    if (h) h->beforeDisable();
    classBeforeDisable();
    if (ConnectionPage* page = page_) {
        page->setConnectionControlsEnabled(false);
        page->DisableDeviceFunctionsTable();
    }
    bAppConnectionEnabled_ = false;
    if (ReconnectMonitor* monitor = reconnectMonitor_) monitor->stopReconnectMonitor(id());
    if (h) h->beforeDisableReset();
    ResetDovovidazas();
}

// The host's count is clamped into 0 to kMaxLightSlots; a count of -1 gives 0, so the loops do
// nothing.
int PresenceSource::discoveredLights() const {
    return std::clamp<int>(context_.host.nNumberOfDevices(), 0, kMaxLightSlots);
}

// Null slots and lights without this connection's code are skipped.
void PresenceSource::ResetDovovidazas() {
    const int count = discoveredLights();
    for (int i = 0; i < count; ++i) {
        OrventDevices* light = context_.host.aoOrventDevices(i);
        if (light && carriesCode(light->connectedApplication(), code())) light->ResetDovovidaza();
    }
}

void PresenceSource::CleanUpThreads() {
    // Every slot object, attached or not: a blink thread may outlive its light's discovery.
    for (int i = 0; i < kMaxLightSlots; ++i) {
        OrventDevices* light = context_.host.aoOrventDevices(i);
        if (!light || !carriesCode(light->connectedApplication(), code())) continue;
        light->SetbStopBlinking(true);
    }
}

// Blinks are stopped first so the reset and the new status are not overwritten by a running cycle;
// unplug takes the same path.
void PresenceSource::OnDevicePlug() {
    CleanUpThreads();
    InitDevices();
    UpdateKelsaForStatusForAllDevicesConfigured();
}

void PresenceSource::UpdateKelsaForStatusForAllDevicesConfigured() {
    const int count = discoveredLights();
    for (int i = 0; i < count; ++i)
        if (OrventDevices* light = context_.host.aoOrventDevices(i))
            updateLight(*light, LightUpdate::AllLights);
}

// A slot below 0 means no light is chosen, which is the start value of the selected index.
void PresenceSource::UpdateKelsaForStatusForSelectedDevice(int slot) {
    if (slot < 0) return;
    if (OrventDevices* light = context_.host.aoOrventDevices(slot))
        updateLight(*light, LightUpdate::OneLight);
}

// The sound flag is raised before the status is shown. This connection's status is read from
// itself; any other connection's status is read through the directory.
void PresenceSource::showOnLight(OrventDevices& light, ConnectionId id) {
    light.SetbUpdateKelsaSound(true);
    const std::string status =
        id == profile_.id ? currentStatus() : context_.directory.connection(id).currentStatus();
    ShowStatusOnLight(light, id, status);
}

// The mark lives in the registry, so at most one connection answers true.
bool PresenceSource::bIsHighPriority() const { return context_.manager.priorityWinner().isWinner(id()); }

void PresenceSource::SetbIsHighPriority(bool on) {
    if (on)
        context_.manager.priorityWinner().setWinner(id());
    else
        context_.manager.priorityWinner().clearIfWinner(id());
}

std::string PresenceSource::currentStatus() const {
    std::lock_guard lock(statusMutex_);
    return currentStatus_;
}
std::string PresenceSource::previousStatus() const {
    std::lock_guard lock(statusMutex_);
    return previousStatus_;
}
std::string PresenceSource::userStatus() const {
    std::lock_guard lock(statusMutex_);
    return userStatus_;
}
void PresenceSource::SetCurrentStatus(std::string status) {
    std::lock_guard lock(statusMutex_);
    currentStatus_ = std::move(status);
}
void PresenceSource::SetPreviousStatus(std::string status) {
    std::lock_guard lock(statusMutex_);
    previousStatus_ = std::move(status);
}
void PresenceSource::SetUserStatus(std::string status) {
    std::lock_guard lock(statusMutex_);
    userStatus_ = std::move(status);
}

std::uint8_t PresenceSource::GetMusicIndexToPlay(DeviceTypeCode type, std::string_view tune) {
    return ::GetMusicIndexToPlay(type, tune);
}
std::uint8_t PresenceSource::GetVolumeLevel(std::string_view volume) { return ::GetVolumeLevel(volume); }

// The value is kept even without a page, so isPageActiveChecked can fall back on it.
void PresenceSource::setPageActiveChecked(bool checked) {
    activeChecked_ = checked;
    if (ConnectionPage* page = page_) page->setActiveChecked(checked);
}

// The page's answer wins; a page that answers nothing falls back to the value last set from code.
bool PresenceSource::isPageActiveChecked() const {
    if (ConnectionPage* page = page_)
        if (const auto checked = page->activeChecked()) return *checked;
    return activeChecked_;
}

void PresenceSource::setServiceHooks(std::shared_ptr<ConnectionServiceHooks> hooks) {
    std::lock_guard lock(hooksMutex_);
    hooks_ = std::move(hooks);
}

void PresenceSource::OnActivityRowSelected(int row) {
    if (auto h = hooks()) h->onActivityRowSelected(row);
}

// The copy keeps the hooks alive for the call even when setServiceHooks replaces them meanwhile.
std::shared_ptr<ConnectionServiceHooks> PresenceSource::hooks() const {
    std::lock_guard lock(hooksMutex_);
    return hooks_;
}
