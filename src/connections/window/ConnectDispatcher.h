#pragma once
#include <array>
#include <memory>
#include <mutex>

#include "connections/core/ConnectOperations.h"

// The one ConnectOperations the composition root installs: it hands each operation to the entry
// of the connection it concerns (the Teams-only operations to the Teams entry, the headset hub's to
// the Dexa entry, ...). A connection without an entry does nothing, as the default does.
class ConnectDispatcher final : public ConnectOperations {
public:
    // Installs (or, with null, removes) the entry of one connection; any thread.
    void setEntry(ConnectionId id, std::shared_ptr<ConnectOperations> entry);

    void setAutomaticConnection(ConnectionId id, bool on) override {
        entry(id)->setAutomaticConnection(id, on);
    }
    void connectToServer(ConnectionId id) override { entry(id)->connectToServer(id); }
    void disconnectFromServer(ConnectionId id) override { entry(id)->disconnectFromServer(id); }
    void disconnectFromServerAtQuit(ConnectionId id) override { entry(id)->disconnectFromServerAtQuit(id); }
    bool eventChannelLoopWasQuit() override { return entry(ConnectionId::Sfb)->eventChannelLoopWasQuit(); }
    void resetTeamsSession() override { entry(ConnectionId::Teams)->resetTeamsSession(); }
    void enableIVESAccess() override { entry(ConnectionId::IVES)->enableIVESAccess(); }
    bool isConnectionThreadRunning(ConnectionId id) override {
        return entry(id)->isConnectionThreadRunning(id);
    }
    bool automaticSignInStopped(ConnectionId id) override { return entry(id)->automaticSignInStopped(id); }
    void refreshServerConnection(ConnectionId id) override { entry(id)->refreshServerConnection(id); }
    void processTeamsRefreshTokenRequest() override {
        entry(ConnectionId::Teams)->processTeamsRefreshTokenRequest();
    }
    std::int64_t teamsRefreshTokenTimerInterval() override {
        return entry(ConnectionId::Teams)->teamsRefreshTokenTimerInterval();
    }
    void connectAndListenToDexa(std::stop_token stop) override {
        entry(ConnectionId::Dexa)->connectAndListenToDexa(std::move(stop));
    }
    void disconnectToDexa() override { entry(ConnectionId::Dexa)->disconnectToDexa(); }

private:
    // The entry, or a do-nothing one; the caller's copy keeps it alive for the call.
    std::shared_ptr<ConnectOperations> entry(ConnectionId id);

    std::mutex mutex_;
    std::array<std::shared_ptr<ConnectOperations>, kConnectionCount> entries_;
    const std::shared_ptr<ConnectOperations> none_ = std::make_shared<ConnectOperations>();
};
