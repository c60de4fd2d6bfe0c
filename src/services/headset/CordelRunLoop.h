#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The headset hub thread's run loop: work posted from any thread (the SDK's events) runs on the
// hub thread while it pumps. Waiting sleeps in poll(2), woken by new work or stop().
class CordelRunLoop {
public:
    CordelRunLoop();
    ~CordelRunLoop();
    CordelRunLoop(const CordelRunLoop&) = delete;
    CordelRunLoop& operator=(const CordelRunLoop&) = delete;

    // Runs `work` on the loop's thread: at once when called there, else at its next pump.
    void post(std::function<void()> work);
    // Makes the calling thread the loop's thread (and the loop that runCordel pumps there).
    void bindToThisThread();
    bool onLoopThread() const;

    // Runs posted work for up to `limit` (forever when none) or until stop(); with `fd`, returns
    // as soon as it is readable (true). False when the time is up or the loop was stopped.
    bool pump(std::optional<std::chrono::milliseconds> limit, int fd = -1);
    // Ends every pump at once, now and later.
    void stop();
    bool stopped() const;

    // Runs the posted work that came before this call; false when the loop did not get to it in
    // time (tests).
    bool flush(std::chrono::milliseconds timeout);

private:
    void runPosted();

    int wakeFd_ = -1;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    bool stopped_ = false;
    std::thread::id owner_;
};

// Pumps the calling thread's run loop for at most `seconds` (nothing on a thread without one).
void runCordel(double seconds);
