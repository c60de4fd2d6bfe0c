#pragma once
#include <filesystem>
#include <memory>

class ConfigurationSettings;
class ConnectOperations;
class ConnectionSet;
class DexaHubService;
class IVESRelayService;
class ManageConnections;
class SystemLog;

// The services of the video-relay and headset-hub connections as the running application has
// them: the relay link over Avahi, the relay client's preference file and the headset SDK's
// library named by the settings, the SDK client's console on standard input and output.
// Installs itself into the two connections; its operations are their ConnectOperations entries.
// Lives from after the connections are made until before they go, and outlives what calls its
// operations.
class RelayAndHubServices {
public:
    RelayAndHubServices(ConnectionSet& connections, ManageConnections& manager,
                        ConfigurationSettings& settings, SystemLog& log);
    // Takes the services back out of the connections and stops the relay link.
    ~RelayAndHubServices();
    RelayAndHubServices(const RelayAndHubServices&) = delete;
    RelayAndHubServices& operator=(const RelayAndHubServices&) = delete;

    std::shared_ptr<ConnectOperations> operations() const { return operations_; }
    IVESRelayService& relay() { return *relay_; }
    DexaHubService& hub() { return *hub_; }

    // The relay client's preference file: the setting "IVESPreferenceFile" when it holds an
    // absolute path, else its usual place under the home folder.
    static std::filesystem::path preferenceFile(const ConfigurationSettings& settings);
    // The headset SDK's library: the setting "DEXASdkLibrary" when it holds an absolute path, else
    // the application's private library folder.
    static std::filesystem::path sdkLibrary(const ConfigurationSettings& settings);

private:
    ConnectionSet& connections_;
    std::shared_ptr<IVESRelayService> relay_;
    std::shared_ptr<DexaHubService> hub_;
    std::shared_ptr<ConnectOperations> operations_;
};
