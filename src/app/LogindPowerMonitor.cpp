#include "app/LogindPowerMonitor.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QString>
#include <QVariant>
#include <string>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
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
    return std::nullopt;
}

void LogindPowerMonitor::onPrepareForSleep(bool start) {
    const Handler& handler = start ? onSleep_ : onWake_;
    if (handler) handler();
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
