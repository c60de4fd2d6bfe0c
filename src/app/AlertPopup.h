#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/Alerts.h"
#include "core/MainLoop.h"

// The windowed alerts, and the one place that decides how an alert looks: a modal message box with
// the title in its title bar, the message as its text, a warning icon for an error and an
// information icon for a notice, and one "OK" button. It belongs to the window in use. Shown on the
// main thread; the calling thread waits until the box has been closed (a call on the main thread
// runs the box at once).
class AlertPopup final : public Alerts {
public:
    // loop must outlive this object.
    explicit AlertPopup(MainLoop& loop) : loop_(loop) {}

    // A message box with "Yes" and "No" (the default and escape button).
    bool ask(std::string_view title, std::string_view question) override;
    // The main-thread step of display: builds and runs the box, keeps its response in nResult.
    void displayAlert(const std::string& title, const std::string& message, Kind kind);

    // The response of the last alert shown.
    int nResult() const { return nResult_.load(); }

protected:
    int show(std::string_view title, std::string_view message, Kind kind) override;

private:
    MainLoop& loop_;
    std::atomic<int> nResult_{0};
};

// The process-wide alerts (the composition root installs an AlertPopup through
// ProcessWide<Alerts>).
Alerts& sharedAlertPopup();
