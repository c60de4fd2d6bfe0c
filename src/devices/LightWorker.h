#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/ClockWakeup.h"

// The serial worker of one light slot: a thread serving a queue. Everything that talks to the light
// or pauses for it runs here, one job after the other in the order handed over, so a caller (the
// main thread above all) never waits on the light's report pacing, previews or blink phases, and
// two lights run side by side.
//
// Handoff::Return is the program's: post() queues the job and returns. Handoff::WaitUntilDone is
// for worlds driven by a manual main loop and a virtual clock: post() returns once its job has run,
// so a test sees the reports as soon as its call returns. A job posted from the worker itself runs
// at once (it is already in order).
class LightWorker {
public:
    enum class Handoff { Return, WaitUntilDone };
    using Job = std::function<void()>;

    explicit LightWorker(Handoff handoff = Handoff::Return);
    // Runs what is still queued, then ends the thread.
    ~LightWorker();
    LightWorker(const LightWorker&) = delete;
    LightWorker& operator=(const LightWorker&) = delete;

    Handoff handoff() const { return handoff_; }
    // mayGoAhead: the job may run during a pause that lets work ahead (pauseLettingWorkAhead).
    void post(Job job, bool mayGoAhead = false);
    // Queues the job and returns in either handoff (a job that queues its own successor, such as a
    // blink cycle, must not wait for itself). It never goes ahead of a pause.
    void postAndReturn(Job job);
    // Waits (real time) until everything posted before this call has run; false when bound ran
    // out first. At once true on the worker itself.
    bool flush(std::chrono::milliseconds bound);
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // For a job on the worker: pauses until d has passed on the clock. Meanwhile the jobs at the
    // head of the queue that may go ahead run at once, in their order; the pause still ends d after
    // it began. Off the worker a plain sleep.
    void pauseLettingWorkAhead(Clock& clock, Clock::Duration d);

private:
    struct Entry {
        Job job;
        std::uint64_t number = 0;
        bool mayGoAhead = false;
    };

    void run(std::stop_token stop);
    // Queues the job and answers its number.
    std::uint64_t enqueue(Job job, bool mayGoAhead);
    // Takes the first job from the queue and runs it without the lock, which is held on entry
    // and on return.
    void runFirst(std::unique_lock<std::mutex>& lock);
    // Under the lock: whether job `number` has run, and whether every job up to it has.
    bool hasRun(std::uint64_t number) const;
    bool allHaveRun(std::uint64_t number) const;

    const Handoff handoff_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    std::uint64_t queued_ = 0;            // jobs ever queued; the number of the last one
    std::uint64_t taken_ = 0;             // the number of the last job taken from the queue
    std::vector<std::uint64_t> running_;  // taken and not finished: a job and those run in its pause
    ClockWakeup workArrived_;             // raised for a job that may go ahead
    std::jthread thread_;                 // last: started after the queue exists, joined before it goes
};
