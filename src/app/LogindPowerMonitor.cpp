#include "app/LogindPowerMonitor.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QString>
#include <QVariant>
#include <string>

#include "core/DebugLog.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kWho = QStringLiteral("Signalcast");
// A login manager that does not answer within this time is treated as absent.
constexpr int kCallTimeoutMs = 5000;
}  // namespace

LogindPowerMonitor::LogindPowerMonitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

std::optional<std::string> LogindPowerMonitor::observe(Handler onSleep, Handler onWake) {
    onSleep_ = std::move(onSleep);
    onWake_ = std::move(onWake);
    if (!bus_.isConnected()) return "no system bus";
    // Following a name nobody owns yet is fine: the login manager may be started on demand.
    if (!bus_.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                      SLOT(onPrepareForSleep(bool)))) {
        return "cannot follow PrepareForSleep: " + bus_.lastError().message().toStdString();
    }
    takeSleepDelay();
    return std::nullopt;
}

void LogindPowerMonitor::takeSleepDelay() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << kWho << QStringLiteral("Turning the status lights off")
         << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
        if (reply.isError() || !reply.value().isValid()) {
            // Without it the system simply does not wait for the lights.
            sharedDebugLog().WriteToLogFile("LogindPowerMonitor: no sleep delay: " +
                                            reply.error().message().toStdString());
            return;
        }
        // An answer that arrives while the system goes to sleep is not kept: the wake takes a new one.
        if (!sleeping_) sleepDelay_ = reply.value();
    });
}

void LogindPowerMonitor::onPrepareForSleep(bool start) {
    sleeping_ = start;
    const Handler& handler = start ? onSleep_ : onWake_;
    if (handler) handler();
    if (start) {
        // The lights are reset: the system may go on to sleep.
        sleepDelay_ = QDBusUnixFileDescriptor();
    } else {
        takeSleepDelay();
    }
}

std::optional<std::string> LogindPowerMonitor::beginActivity(std::string_view reason) {
    if (!bus_.isConnected()) return "no system bus";
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Signalcast")
         << QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()))
         << QStringLiteral("block");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return "no idle inhibitor: " + reply.errorMessage().toStdString();
    }
    const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid()) return "no idle inhibitor: the answer held no descriptor";
    inhibitor_ = fd;
    return std::nullopt;
}
