/*
 * Builds the IVES relay service, hooks it into the IVES connection and gives the connection
 * operations an entry for it that handles only enableIVESAccess. The destructor clears the
 * connection's hooks before it releases the service, so the connection holds no hooks to a
 * released service.
 */
#include "connections/RelayAndHubServices.h"

#include "connections/ConnectOperations.h"
#include "connections/ConnectionSet.h"
#include "connections/IVESRelayService.h"
#include "core/ConfigurationSettings.h"
#include "core/SystemLog.h"
#include "services/relay/AvahiRelayDiscovery.h"
#include "services/relay/IvesPreference.h"

namespace {

// All other operations keep the do-nothing behaviour of the base ConnectOperations.
class Operations final : public ConnectOperations {
public:
    explicit Operations(IVESRelayService& relay) : relay_(relay) {}
    void enableIVESAccess() override { relay_.enableIVESAccess(); }

private:
    IVESRelayService& relay_;
};

// A missing, empty or relative setting gives an empty path.
std::filesystem::path absoluteSetting(const ConfigurationSettings& settings, Key key) {
    const std::optional<std::string> value = settings.read(key);
    if (!value || value->empty()) return {};
    std::filesystem::path path(*value);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path RelayAndHubServices::preferenceFile(const ConfigurationSettings& settings) {
    std::filesystem::path path = absoluteSetting(settings, PlainKey::IVESPreferenceFile);
    // An empty result, as absoluteSetting gives for any unusable value, falls back to the default
    // preference file.
    return path.empty() ? DefaultIvesPreferenceFile() : path;
}

RelayAndHubServices::RelayAndHubServices(ConnectionSet& connections, ManageConnections& manager,
                                         ConfigurationSettings& settings, SystemLog& log)
    : connections_(connections) {
    relay_ = std::make_shared<IVESRelayService>(
        connections.ives(), manager, log, preferenceFile(settings), [&log](std::optional<std::string> id) {
            // Each relay client gets its own Avahi discovery, sharing the log.
            return std::make_unique<RelayLinkClient>(std::move(id),
                                                     std::make_shared<AvahiRelayDiscovery>(log), log);
        });
    connections.ives().setServiceHooks(relay_);
    operations_ = std::make_shared<Operations>(*relay_);
}

RelayAndHubServices::~RelayAndHubServices() {
    connections_.ives().setServiceHooks(nullptr);
    relay_.reset();
}
