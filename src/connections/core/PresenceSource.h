#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "connections/core/ConnectionProfile.h"
#include "connections/core/ConnectionServiceHooks.h"
#include "connections/core/LightValueLists.h"
#include "connections/core/ReconnectMonitor.h"
#include "devices/LightVocabulary.h"
#include "lightcontrol/DeviceTypeCode.h"

class ConfigurationSettings;
class ConnectionHost;
class ConnectionPage;
class ManageConnections;
class ManualConnection;
class OrventDevices;
class PresenceSource;
class TableConnection;

// Finds the connections of one set, for the connections themselves and for the settings pages.
class ConnectionDirectory {
public:
    virtual ~ConnectionDirectory() = default;
    virtual PresenceSource& connection(ConnectionId id) = 0;
    // The connection of id when it has a status table; null for the manual connection.
    virtual TableConnection* table(ConnectionId id) = 0;
    virtual ManualConnection& manual() = 0;
};

// Everything a connection works with; all of it outlives the connection.
struct ConnectionContext {
    ConfigurationSettings& settings;
    ConnectionHost& host;
    ManageConnections& manager;
    ConnectionDirectory& directory;
    Localize localize;
};

// What every connection class offers the main window, the registry, the lights and the other
// connections: its switch, its status words and busy flag, the high-priority mark, its light
// updates, reset, clean-up, sleep, wake and plug handling, read and save of its light settings.
//
// Threads: flags are atomic and status words are copied under a lock, so any thread may read them.
// No lock of the connection is held while a light is updated.
class PresenceSource {
public:
    PresenceSource(const ConnectionProfile& profile, ConnectionContext& context);
    virtual ~PresenceSource() = default;
    PresenceSource(const PresenceSource&) = delete;
    PresenceSource& operator=(const PresenceSource&) = delete;

    const ConnectionProfile& profile() const { return profile_; }
    ConnectionId id() const { return profile_.id; }
    std::string_view code() const { return profile_.code(); }

    // Start values of the state; then the service's own start.
    virtual void InitializeVariables();
    // Reads the connection's stored light settings; saves them back. Save answers false when it
    // stored nothing (settings never read).
    virtual void GetConfigurationSettings() = 0;
    virtual bool SaveConfigSettings() = 0;

    // Switches the connection on: flag, page controls, its lights reset and shown its status, then
    // its reconnect monitor started.
    void EnableApplicationConnection();
    // Switches it off: page controls, flag, its reconnect monitor stopped, its lights reset. The
    // status words stay.
    void DisableApplicationConnection();
    bool bAppConnectionEnabled() const { return bAppConnectionEnabled_; }

    // Resets every discovered light that carries this connection's code.
    void ResetDovovidazas();
    void InitDevices() { ResetDovovidazas(); }
    // Stops the software blink of every slot object whose list carries the code. No wait: what is
    // handed to the light next runs after the cycle in progress.
    void CleanUpThreads();
    void OnDevicePlug();
    void OnDeviceUnPlug() { OnDevicePlug(); }
    virtual void OnSystemSleep() = 0;
    virtual void RestoreOnResume() = 0;

    // Shows the status on every discovered light that carries the code, as the connection's rules
    // decide; on the chosen light only; on one given slot only (nothing for a slot below 0).
    void UpdateKelsaForStatusForAllDevicesConfigured();
    void UpdateKelsaForStatusForSelectedDevice() {
        UpdateKelsaForStatusForSelectedDevice(nSelectedDeviceIndex());
    }
    void UpdateKelsaForStatusForSelectedDevice(int slot);

    // ---- State
    std::string currentStatus() const;
    std::string previousStatus() const;
    std::string userStatus() const;
    void SetCurrentStatus(std::string status);
    void SetPreviousStatus(std::string status);
    void SetUserStatus(std::string status);
    bool bStatusBusy() const { return bStatusBusy_; }
    void SetbStatusBusy(bool busy) { bStatusBusy_ = busy; }
    // The high-priority mark: whether this connection is the registry's one priority winner.
    // Setting it makes this connection the winner; clearing it takes the mark only from itself.
    bool bIsHighPriority() const;
    void SetbIsHighPriority(bool on);
    int nSelectedDeviceIndex() const { return nSelectedDeviceIndex_; }
    void SetnSelectedDeviceIndex(int slot) { nSelectedDeviceIndex_ = slot; }
    int nIndexIdentification() const { return nIndexIdentification_; }
    void SetnIndexIdentification(int slot) { nIndexIdentification_ = slot; }

    // ---- Value lists and the tone and volume lookups (alike in every connection)
    const LightValueLists& valueLists() const { return valueLists_; }
    LightValueLists& valueLists() { return valueLists_; }
    static std::uint8_t GetMusicIndexToPlay(DeviceTypeCode type, std::string_view tune);
    static std::uint8_t GetVolumeLevel(std::string_view volume);

    // ---- Collaborators installed by the page and the service (before they are used)
    void setPage(ConnectionPage* page) { page_ = page; }
    ConnectionPage* page() const { return page_; }
    // Sets the page's Active box without running its handler; nothing without a page.
    void setPageActiveChecked(bool checked);
    // Whether the page's Active box is on: as the page answers, else as last set from code.
    bool isPageActiveChecked() const;
    void setServiceHooks(std::shared_ptr<ConnectionServiceHooks> hooks);
    // The page selected a row of the activity table; the service may derive its status again.
    void OnActivityRowSelected(int row);
    // The monitor that reconnects the connection while it is on; null (the default) for none. The
    // monitor outlives its installation.
    void setReconnectMonitor(ReconnectMonitor* monitor) { reconnectMonitor_ = monitor; }

protected:
    // Which update a light decision belongs to.
    enum class LightUpdate { AllLights, OneLight };
    // The light of one slot, as the connection's rules decide.
    virtual void updateLight(OrventDevices& light, LightUpdate update) = 0;
    // A class's own step at the start of DisableApplicationConnection.
    virtual void classBeforeDisable() {}

    std::shared_ptr<ConnectionServiceHooks> hooks() const;
    // How many light slots a loop over the discovered lights visits.
    int discoveredLights() const;
    // Shows connection `id`'s current status on the light.
    void showOnLight(OrventDevices& light, ConnectionId id);

    const ConnectionProfile& profile_;
    ConnectionContext& context_;

private:
    std::atomic<bool> bAppConnectionEnabled_{false};
    std::atomic<bool> bStatusBusy_{false};
    std::atomic<int> nSelectedDeviceIndex_{-1};
    std::atomic<int> nIndexIdentification_{0};

    mutable std::mutex statusMutex_;
    std::string previousStatus_;
    std::string currentStatus_;
    std::string userStatus_;

    LightValueLists valueLists_;
    std::atomic<ConnectionPage*> page_{nullptr};
    std::atomic<bool> activeChecked_{false};
    mutable std::mutex hooksMutex_;
    std::shared_ptr<ConnectionServiceHooks> hooks_;
    std::atomic<ReconnectMonitor*> reconnectMonitor_{nullptr};
};

// Shows a status on a light through that connection's light update.
void ShowStatusOnLight(OrventDevices& light, ConnectionId id, std::string_view status);
