#pragma once
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Clock.h"

class ConnectOperations;

// The headset hub thread: runs the hub's listener (the headset SDK's client) from its start for the
// rest of the run. The quit stops it and waits for it within one deadline, whatever SDK call it is
// in: a call that never returns keeps the thread, which the quit leaves to the SDK at the deadline
// (and the process then ends without waiting for it, see ProcessEnd.h).
class HeadsetHubThread {
public:
    // All the quit's waits for the hub thread end together this long after its first stop.
    static constexpr std::chrono::seconds kQuitBound{5};
    // How often a wait looks at the clock again (the deadline is the clock's, virtual in tests).
    static constexpr std::chrono::milliseconds kClockCheck{20};

    // The deadline counts on `clock` (null: the steady clock).
    explicit HeadsetHubThread(Clock* clock = nullptr);
    // Stops the thread (without a disconnect of the listener) and joins it, or leaves it at the
    // deadline.
    ~HeadsetHubThread();
    HeadsetHubThread(const HeadsetHubThread&) = delete;
    HeadsetHubThread& operator=(const HeadsetHubThread&) = delete;

    // Runs operations->connectAndListenToDexa on a new thread; false (nothing) when one has started
    // before. Any thread.
    bool start(std::shared_ptr<ConnectOperations> operations);
    bool started() const;
    // The quit's stop (any thread, any number of times): the first sets the deadline; each has
    // `operations` (when set) disconnect the listener, asks the thread to stop and waits for it to
    // end until the deadline, where the thread is left behind. True when it has ended (or never
    // started).
    bool stop(ConnectOperations* operations);

private:
    bool waitForEnd(Clock::Duration deadline) const;
    void leave();

    RealClock realClock_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::optional<Clock::Duration> deadline_;
    std::jthread thread_;
    std::shared_future<void> ended_;  // ready once the thread has nothing left to do
};
