#pragma once
#include <memory>
#include <string_view>

// Modal alerts with one "OK" button, and yes-or-no questions. The application's alerts are titled
// "Signalcast" and carry a localised message. The composition root installs the windowed implementation
// through ProcessWide<Alerts>; without one, alerts go to standard error and answer OK at once.
class Alerts {
public:
    // The response when the user pressed OK, the only button.
    static constexpr int kResponseOk = 1000;

    // What the alert tells: that something failed or was refused (most alerts), or plain news such as
    // "already up to date". The implementation decides how each kind looks.
    enum class Kind { Error, Notice };

    virtual ~Alerts() = default;
    // Shows the alert on the main thread and returns once it has been closed, with its response.
    // Callable from any thread; never call it while holding a lock the main thread may need.
    int display(std::string_view title, std::string_view message, Kind kind = Kind::Error) {
        return show(title, message, kind);
    }
    // Asks a question with "Yes" and "No" on the main thread and returns once it has been answered:
    // true for Yes. Closing it answers No, and so does a run without a window system.
    virtual bool ask(std::string_view title, std::string_view question);

    static std::shared_ptr<Alerts> createShared();

protected:
    virtual int show(std::string_view title, std::string_view message, Kind kind) = 0;
};

Alerts& sharedAlerts();
