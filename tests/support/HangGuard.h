#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>

#include "support/Patience.h"

// Guards a call that must come back (a stop, a cancel, the join of a thread a stop ends): when
// the scope has not ended within its bound, the test program prints `what` with the place the
// guard was made and ends with a failure, since the thread stuck in the call cannot be left
// behind safely. Without it such a test ends only by CTest's time-out, with no word of what
// hung. The bound is a hang detector, not a speed target: the default patience is far above what
// a loaded machine needs, and a quick end of the call returns at once.
class HangGuard {
public:
    explicit HangGuard(std::string what, std::chrono::milliseconds bound = kPatience,
                       std::source_location where = std::source_location::current());
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread watch_;  // last: started once the rest exists
};
