/*
 * Default alert behaviour when no window system is installed. A console implementation writes each
 * alert to standard error and answers OK; the base ask shows the question as an alert and answers
 * No.
 */
#include "core/Alerts.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/ProcessWide.h"

namespace {
// Stands in when no window system was installed (tools, headless runs).
class ConsoleAlerts final : public Alerts {
protected:
    int show(std::string_view title, std::string_view message, Kind /*kind*/) override {
        // The lock keeps alerts from several threads from interleaving on standard error.
        std::lock_guard lock(mutex_);
        const std::string text = std::string(title) + ": " + std::string(message) + "\n";
        std::fputs(text.c_str(), stderr);
        return kResponseOk;
    }

private:
    std::mutex mutex_;
};
}  // namespace

bool Alerts::ask(std::string_view title, std::string_view question) {
    display(title, std::string(question) + " (answered No: nobody can be asked)");
    return false;
}

std::shared_ptr<Alerts> Alerts::createShared() { return std::make_shared<ConsoleAlerts>(); }

Alerts& sharedAlerts() { return ProcessWide<Alerts>::get(); }
