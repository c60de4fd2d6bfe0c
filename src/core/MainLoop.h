#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

// The application's main thread: queued calls, run-and-wait, timers and file-descriptor watches.
// Windows, timers, hot-plug and input reports all run on it.
class MainLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;
    using WatchId = std::uint64_t;

    virtual ~MainLoop() = default;

    // Queues fn to run on the main thread; returns at once.
    virtual void post(Task fn) = 0;
    // Runs fn on the main thread and returns after it ran: inline when called on the main thread,
    // else queued and waited for. Never call it while holding a lock the main thread may need.
    virtual void runSync(Task fn) = 0;
    virtual bool isMainThread() const = 0;

    // Starts a timer that calls fn on the main thread after interval, again every interval when
    // repeat is set. Returns an id that is never 0.
    virtual TimerId startTimer(std::chrono::milliseconds interval, bool repeat, Task fn) = 0;
    // Stops a timer; an unknown or already stopped id is ignored.
    virtual void stopTimer(TimerId id) = 0;

    // Calls onEvent on the main thread whenever fd is readable or has hung up.
    virtual WatchId watchFd(int fd, Task onEvent) = 0;
    // Stops a watch; an unknown id is ignored. Safe to call from the watch's own callback.
    virtual void unwatchFd(WatchId id) = 0;
};
