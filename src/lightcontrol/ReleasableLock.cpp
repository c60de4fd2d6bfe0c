/*
 * Guards one holder flag under a mutex and notifies all waiters on each change; after release,
 * lock() returns false until reset.
 */
#include "lightcontrol/ReleasableLock.h"

bool ReleasableLock::lock() {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return !held_ || released_; });
    // Checked before taking the lock, so a released lock is never taken even when it is free.
    if (released_) return false;
    held_ = true;
    return true;
}

void ReleasableLock::unlock() {
    {
        std::lock_guard guard(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

void ReleasableLock::release() {
    {
        std::lock_guard guard(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

void ReleasableLock::reset() {
    std::lock_guard guard(mutex_);
    released_ = false;
}
