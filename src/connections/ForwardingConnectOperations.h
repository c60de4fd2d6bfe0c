#pragma once
#include <memory>

#include "connections/ConnectOperations.h"

// Hands every operation on to the operations it wraps. A connection's service derives from it and
// takes over its own entries, so the services stack up in the one ConnectOperations the
// composition root installs.
class ForwardingConnectOperations : public ConnectOperations {
public:
    explicit ForwardingConnectOperations(std::shared_ptr<ConnectOperations> next)
        : next_(next ? std::move(next) : std::make_shared<ConnectOperations>()) {}

    void setAutomaticConnection(ConnectionId id, bool on) override { next_->setAutomaticConnection(id, on); }
    void connectToServer(ConnectionId id) override { next_->connectToServer(id); }
    void disconnectFromServer(ConnectionId id) override { next_->disconnectFromServer(id); }
    bool eventChannelLoopWasQuit() override { return next_->eventChannelLoopWasQuit(); }
    void resetTeamsSession() override { next_->resetTeamsSession(); }
    void enableIVESAccess() override { next_->enableIVESAccess(); }
    bool isConnectionThreadRunning(ConnectionId id) override { return next_->isConnectionThreadRunning(id); }
    void refreshServerConnection(ConnectionId id) override { next_->refreshServerConnection(id); }
    void processTeamsRefreshTokenRequest() override { next_->processTeamsRefreshTokenRequest(); }
    std::int64_t teamsRefreshTokenTimerInterval() override { return next_->teamsRefreshTokenTimerInterval(); }
    void connectAndListenToDexa(std::stop_token stop) override { next_->connectAndListenToDexa(stop); }
    void disconnectToDexa() override { next_->disconnectToDexa(); }

private:
    std::shared_ptr<ConnectOperations> next_;
};
