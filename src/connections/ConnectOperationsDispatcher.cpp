/*
 * Picks one ConnectOperations per call under mutex_, so entries and the fallback can be replaced
 * from any thread while calls go on.
 */
#include "connections/ConnectOperationsDispatcher.h"

ConnectOperationsDispatcher::ConnectOperationsDispatcher()
    : fallback_(std::make_shared<ConnectOperations>()) {}

void ConnectOperationsDispatcher::setFallback(std::shared_ptr<ConnectOperations> operations) {
    std::lock_guard lock(mutex_);
    // A null fallback is replaced by a fresh do-nothing ConnectOperations, so of() never returns
    // null.
    fallback_ = operations ? std::move(operations) : std::make_shared<ConnectOperations>();
}

void ConnectOperationsDispatcher::setEntry(ConnectionId id, std::shared_ptr<ConnectOperations> operations) {
    std::lock_guard lock(mutex_);
    entries_[connectionIndex(id)] = std::move(operations);
}

std::shared_ptr<ConnectOperations> ConnectOperationsDispatcher::of(ConnectionId id) const {
    std::lock_guard lock(mutex_);
    const auto& entry = entries_[connectionIndex(id)];
    // An empty entry slot means the connection uses whatever fallback is current at the time of
    // the call.
    return entry ? entry : fallback_;
}
