#pragma once
#include <condition_variable>
#include <mutex>

// A lock that can be released for everyone: after release() every waiter and every later lock()
// returns false instead of blocking, without anyone unlocking a lock it does not hold. reset()
// makes it usable again (the next discovery after a release).
class ReleasableLock {
public:
    // Waits until the lock is free; false when the lock was released (then it is not held).
    [[nodiscard]] bool lock();
    // Only the holder calls this.
    void unlock();
    void release();
    void reset();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};
