#pragma once
#include <array>
#include <memory>
#include <mutex>

#include "connections/ConnectOperations.h"

// The one ConnectOperations the connection manager and the timers talk to: each call goes to the
// entry of the connection it concerns, or to the fallback when that connection has none. A
// service fills its own entry and leaves the others'.
class ConnectOperationsDispatcher final : public ConnectOperations {
public:
    ConnectOperationsDispatcher();

    // The operations of every connection without an entry of its own (null: the do-nothing ones).
    void setFallback(std::shared_ptr<ConnectOperations> operations);
    // The operations of one connection (null: back to the fallback).
    void setEntry(ConnectionId id, std::shared_ptr<ConnectOperations> operations);

    void setAutomaticConnection(ConnectionId id, bool on) override { of(id)->setAutomaticConnection(id, on); }
    void connectToServer(ConnectionId id) override { of(id)->connectToServer(id); }
    void disconnectFromServer(ConnectionId id) override { of(id)->disconnectFromServer(id); }
    bool eventChannelLoopWasQuit() override { return of(ConnectionId::Sfb)->eventChannelLoopWasQuit(); }
    void resetTeamsSession() override { of(ConnectionId::Teams)->resetTeamsSession(); }
    void enableIVESAccess() override { of(ConnectionId::IVES)->enableIVESAccess(); }
    bool isConnectionThreadRunning(ConnectionId id) override { return of(id)->isConnectionThreadRunning(id); }
    void refreshServerConnection(ConnectionId id) override { of(id)->refreshServerConnection(id); }
    void processTeamsRefreshTokenRequest() override {
        of(ConnectionId::Teams)->processTeamsRefreshTokenRequest();
    }
    std::int64_t teamsRefreshTokenTimerInterval() override {
        return of(ConnectionId::Teams)->teamsRefreshTokenTimerInterval();
    }
    void connectAndListenToDexa(std::stop_token stop) override {
        of(ConnectionId::Dexa)->connectAndListenToDexa(std::move(stop));
    }
    void disconnectToDexa() override { of(ConnectionId::Dexa)->disconnectToDexa(); }

private:
    std::shared_ptr<ConnectOperations> of(ConnectionId id) const;

    mutable std::mutex mutex_;
    std::shared_ptr<ConnectOperations> fallback_;
    std::array<std::shared_ptr<ConnectOperations>, kConnectionCount> entries_;
};
