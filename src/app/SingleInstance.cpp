/*
 * Keeps one instance per session over D-Bus. The claim exports this object and only then asks for
 * a well-known name. Whether the name request succeeds, is refused or fails decides the Role. An
 * owner answers Reopen calls from later launches, whose handOver blocks up to the timeout. The
 * destructor releases the name and the object only when the claim won.
 */
#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

namespace {
// A running instance that does not answer within this time is taken as hung.
constexpr int kHandOverTimeoutMs = 5000;
}  // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), serviceName_(std::move(serviceName)) {}

SingleInstance::~SingleInstance() {
    // Only the Primary role is registered. A refused or failed name request has already removed
    // the object, and a failed export never added it.
    if (!registered_) return;
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
}

SingleInstance::Role SingleInstance::claim(std::function<void()> onReopen) {
    // Without a usable bus, onReopen is not even stored.
    if (!bus_.isConnected() || bus_.interface() == nullptr) {
        problem_ = "no session bus";
        return Role::Alone;
    }
    onReopen_ = std::move(onReopen);
    // The object first, so the name never leads to a process that cannot answer yet.
    if (!bus_.registerObject(QString::fromLatin1(kObjectPath), this,
                             QDBusConnection::ExportScriptableSlots)) {
        problem_ = "cannot export the reopen object: " + bus_.lastError().message().toStdString();
        return Role::Alone;
    }
    // DontQueueService keeps this process off the wait list for the name, and DontAllowReplacement
    // stops a later owner from taking it over. Any valid answer other than ServiceRegistered
    // therefore means another process holds the name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(serviceName_, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        registered_ = true;
        return Role::Primary;
    }
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    if (!reply.isValid()) {
        problem_ = "cannot claim the session name: " + reply.error().message().toStdString();
        return Role::Alone;
    }
    return Role::Secondary;
}

bool SingleInstance::handOver() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName_, QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kServiceName), QStringLiteral("Reopen"));
    // The call blocks for up to 5000 ms. A timeout or an error reply gives a non-reply type, so
    // this answers false.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kHandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Reopen() {
    // With this object as the timer's context, the deferred call is dropped if the object is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (onReopen_) onReopen_();
    });
}
