/*
 * Keeps the headset SDK client in a Client record shared by the service and the hub thread. run
 * loads the SDK and builds the client under the record's mutex, then listens outside that lock.
 * disconnectToDexa only asks a listening client to stop. Reports enter through the bridge's status
 * setter, which sets dexa's user status and maps it again.
 */
#include "connections/hub/DexaHubService.h"

#include "connections/hub/DexaApp.h"
#include "core/SystemLog.h"
#include "services/headset/CordelRuntime.h"

namespace {
constexpr std::string_view kHubStatuses[] = {"HeadsetAttached", "HeadsetDetached", "IncomingCall", "OnCall",
                                             "Offline"};
}  // namespace

struct DexaHubService::Client {
    Client(std::filesystem::path library, CordelConsole console, CordelBridge::StatusSetter setStatus,
           SystemLog& log)
        : library(std::move(library)), console(console), bridge(std::move(setStatus), log) {}

    const std::filesystem::path library;
    const CordelConsole console;
    CordelBridge bridge;
    // Guards the four below; never held across a call into the SDK (its loading included).
    std::mutex mutex;
    bool started = false;
    bool running = false;
    std::unique_ptr<CordelRuntime> runtime;
    std::unique_ptr<CordelAPI> object;
};

DexaHubService::DexaHubService(DexaApp& dexa, SystemLog& log, std::filesystem::path sdkLibrary,
                               CordelConsole console)
    : dexa_(dexa),
      log_(log),
      client_(std::make_shared<Client>(
          std::move(sdkLibrary), console,
          [&dexa](const std::optional<std::string>& status) {
              // A report without a status becomes the empty word, which mapUserStatus answers with
              // the current status, so nothing changes.
              dexa.SetDexaUserStatus(status.value_or(""));
              dexa.SetDexaStatus();
          },
          log)) {}

DexaHubService::~DexaHubService() {
    // The bridge is cut before anything else, so later reports from a client left running go
    // nowhere.
    client_->bridge.cut();
    std::lock_guard lock(client_->mutex);
    if (client_->running)
        log_.write("Headset hub: the SDK client is still running; it is left to its thread");
}

CordelBridge& DexaHubService::bridge() { return client_->bridge; }

std::optional<std::string> DexaHubService::mapUserStatus(std::string_view userStatus) {
    for (std::string_view s : kHubStatuses)
        if (s == userStatus) return std::string(s);
    // Any other word, the empty one included, keeps the current status, so this always answers
    // something.
    return dexa_.DexaCurrentStatus();
}

CordelAPI* DexaHubService::client() {
    std::lock_guard lock(client_->mutex);
    return client_->object.get();
}

void DexaHubService::connectAndListenToDexa(std::stop_token stop) { run(client_, std::move(stop)); }

void DexaHubService::run(std::shared_ptr<Client> client, std::stop_token stop) {
    {
        std::lock_guard lock(client->mutex);
        // started is never cleared, so a second call returns at once even after the first client
        // has ended.
        if (client->started) return;
        client->started = true;
        client->running = true;
    }
    // Loading runs the SDK's own start-up code, which may hang like any SDK call.
    std::string error;
    // The lock is not held while loading, so disconnectToDexa and client() never wait on a hanging
    // start-up.
    if (std::unique_ptr<CordelRuntime> runtime = CordelRuntime::load(client->library, error)) {
        CordelAPI* object = nullptr;
        {
            std::lock_guard lock(client->mutex);
            client->runtime = std::move(runtime);
            client->object = std::make_unique<CordelAPI>(*client->runtime, client->bridge, client->console);
            object = client->object.get();
        }
        client->bridge.writeLog("Starting Dexa Server");
        // Blocks until the listener ends or stop is requested, without the lock, so
        // disconnectToDexa can reach the client meanwhile.
        object->startCordelListener(stop);
    } else {
        // object stays null here, so client() answers null and disconnectToDexa does nothing.
        client->bridge.writeLog("Headset hub: " + error + "; the hub stays offline");
    }
    std::lock_guard lock(client->mutex);
    // Cleared on both paths, so the destructor reports only a thread still inside the SDK.
    client->running = false;
}

void DexaHubService::disconnectToDexa() {
    std::lock_guard lock(client_->mutex);
    if (!client_->object || !client_->object->listening()) return;
    log_.write("Disconnecting from Dexa Server");
    client_->object->stopCordelListener();
}
