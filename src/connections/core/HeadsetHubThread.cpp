/*
 * Owns the single headset hub listener thread and the quit's bounded stop of it. start launches
 * the listener together with a shared future that becomes ready when the listener returns. stop
 * disconnects the listener, asks the thread to stop and waits on that future until a deadline
 * fixed at the first stop. Past the deadline the thread is detached and noted as left behind.
 */
#include "connections/core/HeadsetHubThread.h"

#include <algorithm>

#include "connections/core/ConnectOperations.h"
#include "core/DebugLog.h"
#include "core/ProcessEnd.h"

HeadsetHubThread::HeadsetHubThread(Clock* clock) : clock_(clock ? *clock : realClock_) {}

HeadsetHubThread::~HeadsetHubThread() {
    // A stop that ran out of time has already detached the thread, so only a thread that has ended
    // is joined here.
    if (stop(nullptr) && thread_.joinable()) thread_.join();
}

bool HeadsetHubThread::start(std::shared_ptr<ConnectOperations> operations) {
    std::lock_guard lock(mutex_);
    // ended_ stays valid after the thread ends or is left behind, so any second start is refused
    // for the object's whole life.
    if (thread_.joinable() || ended_.valid()) return false;
    std::promise<void> ended;
    ended_ = ended.get_future().share();
    thread_ = std::jthread(
        [operations = std::move(operations), ended = std::move(ended)](std::stop_token stop) mutable {
            if (operations) operations->connectAndListenToDexa(std::move(stop));
            ended.set_value();
        });
    return true;
}

bool HeadsetHubThread::started() const {
    std::lock_guard lock(mutex_);
    return ended_.valid();
}

bool HeadsetHubThread::stop(ConnectOperations* operations) {
    Clock::Duration deadline{};
    {
        std::lock_guard lock(mutex_);
        if (!deadline_) deadline_ = clock_.now() + std::chrono::duration_cast<Clock::Duration>(kQuitBound);
        deadline = *deadline_;
    }
    // The disconnect runs without the mutex, so started() and start() are not held up for the
    // length of the SDK call.
    if (operations) operations->disconnectToDexa();
    {
        // Also ends a listener that was not listening yet.
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) thread_.request_stop();
    }
    if (waitForEnd(deadline)) return true;
    leave();
    return false;
}

void HeadsetHubThread::leave() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        // An SDK call that hangs keeps the thread; the process ends without it.
        thread_.detach();
    }
    NoteThreadLeftBehind();
    sharedDebugLog().WriteToLogFile("ManageConnections the headset hub thread did not end within " +
                                    std::to_string(kQuitBound.count()) +
                                    " s of the quit: it is left to the headset SDK");
}

bool HeadsetHubThread::waitForEnd(Clock::Duration deadline) const {
    std::shared_future<void> ended;
    {
        std::lock_guard lock(mutex_);
        ended = ended_;
    }
    if (!ended.valid()) return true;
    for (;;) {
        // Past the deadline, one last zero-length wait decides the result. Before it, the wait
        // runs in slices of at most kClockCheck so that a move of a virtual clock is seen.
        // Example: 12 ms left waits 12 ms, while 3 s left waits 20 ms and loops.
        const Clock::Duration left = deadline - clock_.now();
        if (left.count() <= 0) return ended.wait_for(Clock::Duration::zero()) == std::future_status::ready;
        if (ended.wait_for(std::min<Clock::Duration>(left, kClockCheck)) == std::future_status::ready)
            return true;
    }
}
