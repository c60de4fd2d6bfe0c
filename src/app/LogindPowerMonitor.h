#pragma once
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "core/PowerMonitor.h"

// Sleep and wake from the login manager's PrepareForSleep signal on the system bus, and the
// activity as its idle inhibitor, held until this object goes. Without a system bus or login
// manager there are no events and no hold, which the caller logs before going on.
//
// While it observes, it also holds a sleep "delay" inhibitor, so the system waits for the sleep
// handler (which resets the lights) before it suspends: released once the handler returned, taken
// again on wake. Both are asked for without blocking the main thread.
class LogindPowerMonitor final : public QObject, public PowerMonitor {
    Q_OBJECT

public:
    // bus: the bus the login manager is on (the system bus; tests give a private one).
    explicit LogindPowerMonitor(QDBusConnection bus = QDBusConnection::systemBus(),
                                QObject* parent = nullptr);

    std::optional<std::string> observe(Handler onSleep, Handler onWake) override;
    std::optional<std::string> beginActivity(std::string_view reason) override;

    bool activityHeld() const { return inhibitor_.isValid(); }
    bool sleepDelayHeld() const { return sleepDelay_.isValid(); }

private slots:
    void onPrepareForSleep(bool start);

private:
    void takeSleepDelay();

    QDBusConnection bus_;
    Handler onSleep_;
    Handler onWake_;
    // The login manager keeps the inhibitor while this descriptor stays open.
    QDBusUnixFileDescriptor inhibitor_;
    QDBusUnixFileDescriptor sleepDelay_;
    bool sleeping_ = false;  // between the sleep and the wake signal: no delay is taken
};
