/*
 * Runs the headset hub client for the Dexa connection. connectAndListenToDexa loads the SDK
 * library once, builds the client around a bridge that hands each status to DexaApp, and blocks in
 * the listener until it is stopped. disconnectToDexa stops the listener and waits, up to
 * kStopBound, for that call to mark itself ended through running_ and ended_. mutex_ guards the
 * client, the runtime and both flags.
 */
#include "connections/DexaHubService.h"

#include "connections/TableConnections.h"
#include "core/SystemLog.h"
#include "services/headset/CordelRuntime.h"

namespace {
constexpr std::string_view kHubStatuses[] = {"HeadsetAttached", "HeadsetDetached", "IncomingCall", "OnCall",
                                             "Offline"};
}  // namespace

DexaHubService::DexaHubService(DexaApp& dexa, SystemLog& log, std::filesystem::path sdkLibrary,
                               CordelConsole console)
    : dexa_(dexa),
      log_(log),
      sdkLibrary_(std::move(sdkLibrary)),
      console_(console),
      bridge_(
          [&dexa](const std::optional<std::string>& status) {
              // A missing status becomes an empty user status, and the Dexa status is then worked
              // out again.
              dexa.SetDexaUserStatus(status.value_or(""));
              dexa.SetDexaStatus();
          },
          log) {}

DexaHubService::~DexaHubService() = default;

// Known hub words pass through unchanged, for example "OnCall"; any other word gives the Dexa
// connection's current status instead.
std::optional<std::string> DexaHubService::mapUserStatus(std::string_view userStatus) {
    for (std::string_view s : kHubStatuses)
        if (s == userStatus) return std::string(s);
    return dexa_.DexaCurrentStatus();
}

CordelAPI* DexaHubService::client() {
    std::lock_guard lock(mutex_);
    return object_.get();
}

void DexaHubService::connectAndListenToDexa(std::stop_token stop) {
    CordelAPI* client = nullptr;
    {
        std::lock_guard lock(mutex_);
        // started_ stays set even when loading fails, so a later call neither retries nor builds a
        // second client.
        if (started_) return;
        started_ = true;
        std::string error;
        runtime_ = CordelRuntime::load(sdkLibrary_, error);
        if (!runtime_) {
            log_.write("Headset hub: " + error + "; the hub stays offline");
            return;
        }
        object_ = std::make_unique<CordelAPI>(*runtime_, bridge_, console_);
        client = object_.get();
        running_ = true;
    }
    log_.write("Starting Dexa Server");
    // Blocks outside the lock, so disconnectToDexa can take mutex_ to stop the listener.
    client->startCordelListener(stop);
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    ended_.notify_all();
}

void DexaHubService::disconnectToDexa() {
    std::unique_lock lock(mutex_);
    if (!object_ || !object_->listening()) return;
    log_.write("Disconnecting from Dexa Server");
    object_->stopCordelListener();
    // running_ is cleared only after the listener returns, so the wait ends when that call is done
    // or when the bound passes.
    if (!ended_.wait_for(lock, kStopBound, [this] { return !running_; }))
        log_.write("Headset hub: the SDK client did not end in time");
}
