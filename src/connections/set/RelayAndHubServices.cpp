/*
 * Builds the relay and hub services for the running application, installs each as the service
 * hooks of its own connection, and wraps both in one ConnectOperations object that only forwards
 * calls. The destructor takes the hooks out of both connections before it releases the relay
 * service.
 */
#include "connections/set/RelayAndHubServices.h"

#include "connections/core/ConnectOperations.h"
#include "connections/hub/DexaHubService.h"
#include "connections/relay/IVESRelayService.h"
#include "connections/set/ConnectionSet.h"
#include "core/ConfigurationSettings.h"
#include "core/SystemLog.h"
#include "services/headset/CordelRuntime.h"
#include "services/relay/AvahiRelayDiscovery.h"
#include "services/relay/IvesPreference.h"

namespace {

class Operations final : public ConnectOperations {
public:
    Operations(IVESRelayService& relay, DexaHubService& hub) : relay_(relay), hub_(hub) {}
    void enableIVESAccess() override { relay_.enableIVESAccess(); }
    void connectAndListenToDexa(std::stop_token stop) override {
        hub_.connectAndListenToDexa(std::move(stop));
    }
    void disconnectToDexa() override { hub_.disconnectToDexa(); }

private:
    IVESRelayService& relay_;
    DexaHubService& hub_;
};

// A missing, empty or relative setting gives an empty path, so the callers fall back to their
// defaults; e.g. "prefs/ives.plist" gives an empty path, while "/etc/ives.plist" is returned as it
// is.
std::filesystem::path absoluteSetting(const ConfigurationSettings& settings, Key key) {
    const std::optional<std::string> value = settings.read(key);
    if (!value || value->empty()) return {};
    std::filesystem::path path(*value);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path RelayAndHubServices::preferenceFile(const ConfigurationSettings& settings) {
    std::filesystem::path path = absoluteSetting(settings, PlainKey::IVESPreferenceFile);
    return path.empty() ? DefaultIvesPreferenceFile() : path;
}

std::filesystem::path RelayAndHubServices::sdkLibrary(const ConfigurationSettings& settings) {
    std::filesystem::path path = absoluteSetting(settings, PlainKey::DEXASdkLibrary);
    return path.empty() ? CordelRuntime::defaultLibrary() : path;
}

RelayAndHubServices::RelayAndHubServices(ConnectionSet& connections, ManageConnections& manager,
                                         ConfigurationSettings& settings, SystemLog& log)
    : connections_(connections) {
    relay_ = std::make_shared<IVESRelayService>(
        connections.ives(), manager, log, preferenceFile(settings), [&log](std::optional<std::string> id) {
            return std::make_unique<RelayLinkClient>(std::move(id),
                                                     std::make_shared<AvahiRelayDiscovery>(log), log);
        });
    connections.ives().setServiceHooks(relay_);
    hub_ = std::make_shared<DexaHubService>(connections.dexa(), log, sdkLibrary(settings),
                                            CordelConsole::standard());
    connections.dexa().setServiceHooks(hub_);
    // Operations holds plain references to both services, so it relies on this object keeping them
    // alive.
    operations_ = std::make_shared<Operations>(*relay_, *hub_);
}

RelayAndHubServices::~RelayAndHubServices() {
    // The hooks go first, so neither connection can call into a service while it is being
    // released.
    connections_.ives().setServiceHooks(nullptr);
    connections_.dexa().setServiceHooks(nullptr);
    relay_.reset();
}
