#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/Alerts.h"
#include "core/MainLoop.h"

// Alerts that record what they were asked to show and answer OK at once. Given a main loop, each
// alert is "shown" on that loop's thread through runSync, as the windowed alerts are, so the
// caller stays blocked until the loop has run it.
class RecordingAlerts final : public Alerts {
public:
    struct Shown {
        std::string title;
        std::string message;
        bool onMainThread;
        Kind kind = Kind::Error;
    };

    explicit RecordingAlerts(MainLoop* loop = nullptr) : loop_(loop) {}

    // Records the question as an alert shown and gives the answer set by answerQuestions.
    bool ask(std::string_view title, std::string_view question) override;
    void answerQuestions(bool yes) { yes_ = yes; }

    std::vector<Shown> shown() const;
    // The message texts alone, in order.
    std::vector<std::string> messages() const;
    void clear();

protected:
    int show(std::string_view title, std::string_view message, Kind kind) override;

private:
    MainLoop* const loop_;
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::atomic<bool> yes_{false};
};
