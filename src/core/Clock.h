#pragma once
#include <chrono>

class ClockWakeup;

// Time as the application sees it. Every pause the application makes goes through a Clock, so
// tests can run on virtual time.
class Clock {
public:
    using Duration = std::chrono::microseconds;

    virtual ~Clock() = default;
    // Time since this clock's own epoch; never goes backwards.
    virtual Duration now() const = 0;
    // Pauses the calling thread for the given time.
    virtual void sleepFor(Duration d) = 0;
    // Pauses the calling thread until now() reaches deadline, or less when wake is raised (at once
    // when it already is); answers whether the deadline was reached. The calling thread must not
    // hold a lock that raising the wake-up takes.
    virtual bool sleepUntil(Duration deadline, ClockWakeup& wake) = 0;
};

// The steady clock and real sleeps.
class RealClock final : public Clock {
public:
    Duration now() const override;
    void sleepFor(Duration d) override;
    bool sleepUntil(Duration deadline, ClockWakeup& wake) override;
};
