#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// System sleep and wake, and the hold that keeps the system from idling into sleep while the
// lights are driven. Production: the login manager on the system bus; tests: a fake that fires
// the events on demand.
class PowerMonitor {
public:
    using Handler = std::function<void()>;

    virtual ~PowerMonitor() = default;

    // Both answer nothing on success, else why not (for the debug log; the caller goes on).

    // From now on calls onSleep just before the system sleeps and onWake after it woke, both on
    // the main thread. Fails when no events will ever arrive (no power service); the application
    // then simply never sees a sleep.
    virtual std::optional<std::string> observe(Handler onSleep, Handler onWake) = 0;
    // Begins keeping the system from idle sleep for as long as this object lives, giving reason
    // to the user.
    virtual std::optional<std::string> beginActivity(std::string_view reason) = 0;
};
