#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "services/relay/RelayLinkClient.h"
#include "support/Patience.h"

// Keeps every notification of a relay link as one line: "connected NAME", "data TEXT",
// "disconnected NAME: REASON".
class RelayLinkRecorder final : public RelayLinkClient::Delegate {
public:
    void clientDidConnectToServer(RelayLinkClient&, const std::string& server) override {
        add("connected " + server);
    }
    void clientDidDisconnectFromServer(RelayLinkClient&, const std::string& server,
                                       const std::string& error) override {
        add("disconnected " + server + ": " + error);
    }
    void clientDidReceiveData(RelayLinkClient&, const std::string& text, const std::string&) override {
        add("data " + text);
    }

    // Waits until at least `count` lines are in; false after the time.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = kPatience) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        changed_.notify_all();
    }
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};
