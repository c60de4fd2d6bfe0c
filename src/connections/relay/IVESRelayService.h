#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "connections/core/ConnectionServiceHooks.h"
#include "services/relay/IvesMessage.h"
#include "services/relay/RelayLinkClient.h"

class IVESApp;
class ManageConnections;
class SystemLog;

// The video-relay connection's own service: reads the relay client's protocol identifier, runs one
// relay link client while the connection is on, and turns what the link delivers into the
// connection's status.
//
// Threads: the switch hooks and enableIVESAccess run on the main thread; the delegate calls, and
// with them the status mapping and its light updates, on the link client's thread.
class IVESRelayService final : public ConnectionServiceHooks, public RelayLinkClient::Delegate {
public:
    using ClientFactory =
        std::function<std::unique_ptr<RelayLinkClient>(std::optional<std::string> identifier)>;

    // `preferenceFile`: the relay client's preference file; `makeClient` makes a link client for an
    // identifier (production: one browsing with Avahi).
    IVESRelayService(IVESApp& ives, ManageConnections& manager, SystemLog& log,
                     std::filesystem::path preferenceFile, ClientFactory makeClient);
    // Stops the client.
    ~IVESRelayService() override;
    IVESRelayService(const IVESRelayService&) = delete;
    IVESRelayService& operator=(const IVESRelayService&) = delete;

    // Reads "IVESProtocolId" from the preference file; a file that cannot be read keeps the
    // identifier held, a file without the key clears it.
    void enableIVESAccess();
    std::optional<std::string> iVESProtocolIdentifier() const;

    // The status word from the last message (nothing before the first), then the status.
    void SetIVESStatusBasedOnDataReceived();
    // The current client; null before the first switch-on.
    RelayLinkClient* clientStub() const;

    // ---- ConnectionServiceHooks
    // Reads the identifier, stops the old client and starts a new one.
    void beforeEnable() override;
    // Stops the client (it is kept until the next switch-on).
    void beforeDisable() override;
    void onActivityRowSelected(int row) override;

    // ---- RelayLinkClient::Delegate
    void clientDidConnectToServer(RelayLinkClient& client, const std::string& server) override;
    void clientDidDisconnectFromServer(RelayLinkClient& client, const std::string& server,
                                       const std::string& error) override;
    void clientDidReceiveData(RelayLinkClient& client, const std::string& text,
                              const std::string& server) override;

private:
    bool isCurrent(const RelayLinkClient& client) const;

    IVESApp& ives_;
    ManageConnections& manager_;
    SystemLog& log_;
    std::filesystem::path preferenceFile_;
    ClientFactory makeClient_;

    mutable std::mutex mutex_;
    std::optional<std::string> identifier_;
    std::unique_ptr<RelayLinkClient> client_;
    std::optional<IvesMessage> ivesObject_;
};
