#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
    void post(Job job);
    // Queues the job and returns in either handoff (a job that queues its own successor, such as a
    // blink cycle, must not wait for itself).
    void postAndReturn(Job job);
    // Waits (real time) until everything posted before this call has run; false when bound ran
    // out first. At once true on the worker itself.
    bool flush(std::chrono::milliseconds bound);
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run(std::stop_token stop);
    // Queues the job and answers its number.
    std::uint64_t enqueue(Job job);
    bool waitFor(std::uint64_t number, std::chrono::milliseconds bound);

    const Handoff handoff_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::uint64_t queued_ = 0;  // jobs ever queued
    std::uint64_t done_ = 0;    // jobs ever finished
    std::jthread thread_;       // last: started after the queue exists, joined before it goes
};
