#pragma once
#include <functional>

#include "core/MainLoop.h"

// Turns SIGINT, SIGTERM and SIGHUP into a call on the main thread, so a signal ends the run
// through the normal quit sequence instead of killing the process mid-update. One instance per
// process.
class TerminationSignals {
public:
    // onSignal runs on loop's main thread once per signal received. loop must outlive this object.
    TerminationSignals(MainLoop& loop, std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool active() const { return watch_ != 0; }

private:
    void drain();

    MainLoop& loop_;
    std::function<void()> onSignal_;
    MainLoop::WatchId watch_ = 0;
};
