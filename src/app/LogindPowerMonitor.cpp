#include "app/LogindPowerMonitor.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QString>
#include <QVariant>
#include <string>

#include "core/DebugLog.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// A login manager that does not answer within this time is treated as absent.
constexpr int kCallTimeoutMs = 5000;
}  // namespace

LogindPowerMonitor::LogindPowerMonitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

bool LogindPowerMonitor::observe(Handler onSleep, Handler onWake) {
    onSleep_ = std::move(onSleep);
    onWake_ = std::move(onWake);
    if (!bus_.isConnected()) {
        sharedDebugLog().WriteToLogFile("LogindPowerMonitor: no system bus, no sleep and wake events");
        return false;
    }
    const bool connected = bus_.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                                        SLOT(onPrepareForSleep(bool)));
    if (!connected) {
        sharedDebugLog().WriteToLogFile("LogindPowerMonitor: cannot follow PrepareForSleep, no sleep and "
                                        "wake events");
    }
    return connected;
}

void LogindPowerMonitor::onPrepareForSleep(bool start) {
    const Handler& handler = start ? onSleep_ : onWake_;
    if (handler) handler();
}

bool LogindPowerMonitor::beginActivity(std::string_view reason) {
    if (!bus_.isConnected()) {
        sharedDebugLog().WriteToLogFile("LogindPowerMonitor: no system bus, no idle inhibitor");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Signalcast")
         << QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())) << QStringLiteral("block");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        sharedDebugLog().WriteToLogFile("LogindPowerMonitor: no idle inhibitor: " +
                                        reply.errorMessage().toStdString());
        return false;
    }
    const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid()) {
        sharedDebugLog().WriteToLogFile("LogindPowerMonitor: no idle inhibitor: the answer held no descriptor");
        return false;
    }
    inhibitor_ = fd;
    return true;
}
