#include "connections/hub/DexaHubService.h"

#include "connections/hub/DexaApp.h"
#include "core/SystemLog.h"
#include "services/headset/CordelRuntime.h"

namespace {
constexpr std::string_view kHubStatuses[] = {"HeadsetAttached", "HeadsetDetached", "IncomingCall", "OnCall",
                                             "Offline"};
}  // namespace

struct DexaHubService::Client {
    Client(CordelConsole console, CordelBridge::StatusSetter setStatus, SystemLog& log)
        : console(console), bridge(std::move(setStatus), log) {}

    const CordelConsole console;
    CordelBridge bridge;
    std::mutex mutex;
    std::condition_variable ended;
    bool started = false;
    bool running = false;
    std::unique_ptr<CordelRuntime> runtime;
    std::unique_ptr<CordelAPI> object;
};

DexaHubService::DexaHubService(DexaApp& dexa, SystemLog& log, std::filesystem::path sdkLibrary,
                               CordelConsole console)
    : dexa_(dexa),
      log_(log),
      sdkLibrary_(std::move(sdkLibrary)),
      client_(std::make_shared<Client>(
          console,
          [&dexa](const std::optional<std::string>& status) {
              dexa.SetDexaUserStatus(status.value_or(""));
              dexa.SetDexaStatus();
          },
          log)) {}

DexaHubService::~DexaHubService() {
    client_->bridge.cut();
    std::lock_guard lock(client_->mutex);
    if (client_->running)
        log_.write("Headset hub: the SDK client is still running; it is left to its thread");
}

CordelBridge& DexaHubService::bridge() { return client_->bridge; }

std::optional<std::string> DexaHubService::mapUserStatus(std::string_view userStatus) {
    for (std::string_view s : kHubStatuses)
        if (s == userStatus) return std::string(s);
    return dexa_.DexaCurrentStatus();
}

CordelAPI* DexaHubService::client() {
    std::lock_guard lock(client_->mutex);
    return client_->object.get();
}

void DexaHubService::connectAndListenToDexa(std::stop_token stop) {
    const std::shared_ptr<Client> shared = client_;
    CordelAPI* client = nullptr;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->started) return;
        shared->started = true;
        std::string error;
        shared->runtime = CordelRuntime::load(sdkLibrary_, error);
        if (!shared->runtime) {
            log_.write("Headset hub: " + error + "; the hub stays offline");
            return;
        }
        shared->object = std::make_unique<CordelAPI>(*shared->runtime, shared->bridge, shared->console);
        client = shared->object.get();
        shared->running = true;
    }
    log_.write("Starting Dexa Server");
    client->startCordelListener(stop);
    // Only the shared state from here: the service may have gone while the SDK hung.
    {
        std::lock_guard lock(shared->mutex);
        shared->running = false;
    }
    shared->ended.notify_all();
}

void DexaHubService::disconnectToDexa() {
    std::unique_lock lock(client_->mutex);
    if (!client_->object || !client_->object->listening()) return;
    log_.write("Disconnecting from Dexa Server");
    client_->object->stopCordelListener();
    if (!client_->ended.wait_for(lock, kStopBound, [this] { return !client_->running; }))
        log_.write("Headset hub: the SDK client did not end in time");
}
