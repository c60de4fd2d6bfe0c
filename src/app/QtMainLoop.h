#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/MainLoop.h"

class QObject;
class QSocketNotifier;
class QTimer;

// The MainLoop over the Qt event loop of the application's main thread. Create it on that thread
// once the QApplication exists; every method may be called from any thread. Work queued from
// another thread after this object is gone is dropped.
class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void post(Task fn) override;
    void runSync(Task fn) override;
    bool isMainThread() const override;
    TimerId startTimer(std::chrono::milliseconds interval, bool repeat, Task fn) override;
    void stopTimer(TimerId id) override;
    WatchId watchFd(int fd, Task onEvent) override;
    void unwatchFd(WatchId id) override;

private:
    // Runs fn on the main thread: at once when already there, else queued.
    void onMain(Task fn);
    void createTimer(TimerId id, std::chrono::milliseconds interval, bool repeat, std::shared_ptr<Task> fn);
    void createWatch(WatchId id, int fd, std::shared_ptr<Task> onEvent);
    void fireTimer(TimerId id);
    void fireWatch(WatchId id);

    std::unique_ptr<QObject> context_;
    std::atomic<std::uint64_t> nextId_{1};

    // Main thread only.
    struct Timer {
        QTimer* timer;
        bool repeat;
        std::shared_ptr<Task> fn;
    };
    struct Watch {
        QSocketNotifier* notifier;
        std::shared_ptr<Task> fn;
    };
    std::map<TimerId, Timer> timers_;
    std::map<WatchId, Watch> watches_;

    // Timers and watches asked for on another thread that the main thread has not made yet; a
    // stop that arrives first takes the id out, so the late creation makes nothing.
    std::mutex pendingMutex_;
    std::set<std::uint64_t> pending_;
};
