/*
 * Records each alert under one mutex and answers OK; when a loop is given, show hands the
 * recording to that loop through runSync and waits for it.
 */
#include "support/RecordingAlerts.h"

int RecordingAlerts::show(std::string_view title, std::string_view message, Kind kind) {
    auto record = [&] {
        // Worked out inside record, so it tells which thread record actually ran on, which is the
        // loop's thread when runSync is used.
        const bool onMain = loop_ != nullptr && loop_->isMainThread();
        std::lock_guard lock(mutex_);
        shown_.push_back({std::string(title), std::string(message), onMain, kind});
    };
    if (loop_) {
        loop_->runSync(record);
    } else {
        record();
    }
    return kResponseOk;
}

bool RecordingAlerts::ask(std::string_view title, std::string_view question) {
    display(title, question);
    return yes_;
}

std::vector<RecordingAlerts::Shown> RecordingAlerts::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<std::string> RecordingAlerts::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& s : shown_) out.push_back(s.message);
    return out;
}

void RecordingAlerts::clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
}
