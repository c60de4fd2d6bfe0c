#pragma once
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "core/PowerMonitor.h"

// Sleep and wake from the login manager's PrepareForSleep signal on the system bus, and the
// activity as its idle inhibitor, held until this object goes. Without a system bus or login
// manager there are no events and no hold, which the caller logs before going on.
class LogindPowerMonitor final : public QObject, public PowerMonitor {
    Q_OBJECT

public:
    // bus: the bus the login manager is on (the system bus; tests give a private one).
    explicit LogindPowerMonitor(QDBusConnection bus = QDBusConnection::systemBus(),
                                QObject* parent = nullptr);

    std::optional<std::string> observe(Handler onSleep, Handler onWake) override;
    std::optional<std::string> beginActivity(std::string_view reason) override;

    bool activityHeld() const { return inhibitor_.isValid(); }

private slots:
    void onPrepareForSleep(bool start);

private:
    QDBusConnection bus_;
    Handler onSleep_;
    Handler onWake_;
    // The login manager keeps the inhibitor while this descriptor stays open.
    QDBusUnixFileDescriptor inhibitor_;
};
