#pragma once
#include <memory>
#include <stop_token>

#include "core/MainLoop.h"

// Hands control changes from a worker thread to the UI thread and waits until they are done,
// without the UI thread ever waiting on the worker: when the owner stops the worker (its stop
// token), a pending change is dropped and the worker goes on at once, so the owner may join the
// worker from the UI thread. Without a loop the change is made on the calling thread.
class UiHandoff {
public:
    explicit UiHandoff(MainLoop* loop);
    // Drops changes not yet run; later changes are not run.
    ~UiHandoff();
    UiHandoff(const UiHandoff&) = delete;
    UiHandoff& operator=(const UiHandoff&) = delete;

    // Runs fn on the UI thread and waits for it; answers false when it was dropped.
    bool runAndWait(std::stop_token stop, MainLoop::Task fn);

private:
    struct Shared;
    MainLoop* const loop_;
    std::shared_ptr<Shared> shared_;
};
