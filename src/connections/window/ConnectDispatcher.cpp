/*
 * Stores one entry per connection under a mutex; a lookup copies it out, or the do-nothing entry
 * when none is set.
 */
#include "connections/window/ConnectDispatcher.h"

void ConnectDispatcher::setEntry(ConnectionId id, std::shared_ptr<ConnectOperations> entry) {
    std::lock_guard lock(mutex_);
    entries_[connectionIndex(id)] = std::move(entry);
}

std::shared_ptr<ConnectOperations> ConnectDispatcher::entry(ConnectionId id) {
    std::lock_guard lock(mutex_);
    const auto& e = entries_[connectionIndex(id)];
    return e ? e : none_;
}
