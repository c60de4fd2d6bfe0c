#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "connections/core/ConnectionServiceHooks.h"
#include "services/headset/CordelAPI.h"
#include "services/headset/CordelBridge.h"

class CordelRuntime;
class DexaApp;
class SystemLog;

// The headset hub connection's own service: loads the headset SDK, runs its client on the hub
// thread and hands the headset's reports to the connection.
//
// Threads: connectAndListenToDexa runs on the hub thread (and with it the reports, the status
// mapping and the light updates); disconnectToDexa on the main thread. The main thread never waits
// on an SDK call: the hub thread makes them all, and nothing the main thread takes is held across
// one.
class DexaHubService final : public ConnectionServiceHooks {
public:
    DexaHubService(DexaApp& dexa, SystemLog& log, std::filesystem::path sdkLibrary, CordelConsole console);
    // A client still running (an SDK that hangs while giving its parts back) is left to its thread,
    // untouched; what it reports from then on goes nowhere.
    ~DexaHubService() override;
    DexaHubService(const DexaHubService&) = delete;
    DexaHubService& operator=(const DexaHubService&) = delete;

    // Once per process: loads the SDK (none: one log line, the hub stays "Offline") and runs its
    // client until it ends or `stop` is requested. It holds only the shared client state: the
    // service may go while it runs.
    void connectAndListenToDexa(std::stop_token stop);
    // Asks a listening client to end and returns at once; the hub thread gives the SDK back.
    // Nothing otherwise.
    void disconnectToDexa();

    // Hub statuses map to themselves; any other word, or none, keeps the current status.
    std::optional<std::string> mapUserStatus(std::string_view userStatus) override;

    CordelBridge& bridge();
    // The client once it has been made (tests).
    CordelAPI* client();

private:
    struct Client;
    // Holds its own copy of the client: the service may go while it runs.
    static void run(std::shared_ptr<Client> client, std::stop_token stop);

    DexaApp& dexa_;
    SystemLog& log_;

    // Everything the hub thread reaches: shared, so a thread the quit left behind never reaches a
    // service that is gone. The service's end cuts the bridge's way to the connection and the log.
    const std::shared_ptr<Client> client_;
};
