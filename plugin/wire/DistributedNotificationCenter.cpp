/*
 * Wraps a bus connection so notifications can be posted as one signal and received by name and
 * sender. addObserver creates an Observation that connects a match on the signal, filtered by
 * sender and first argument. Only a successful connection gets a token and is kept in the map.
 * Removing a token destroys its Observation, whose destructor disconnects the match, and the
 * center's destructor removes all of them.
 */
#include "DistributedNotificationCenter.h"

#include <QDBusMessage>

namespace vantle_wire {

// One match on the bus and the handler it feeds.
class DistributedNotificationCenter::Observation final : public QObject {
    Q_OBJECT
public:
    Observation(QDBusConnection& bus, QString name, QString owner, Handler handler)
        : bus_(bus), name_(std::move(name)), owner_(std::move(owner)), handler_(std::move(handler)) {}
    ~Observation() override {
        // Only a connected observation disconnects, so a failed connect has nothing to undo.
        if (connected_) disconnectFromBus();
    }

    bool connectToBus() {
        // The {name_} list filters arg0 on the bus, and the signature sa{sv} has to match
        // deliver's parameters for the slot to be called.
        connected_ = bus_.connect(owner_, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
                                  QString::fromLatin1(kSignal), {name_}, QStringLiteral("sa{sv}"), this,
                                  SLOT(deliver(QString, QVariantMap)));
        return connected_;
    }

public slots:
    void deliver(const QString& name, const QVariantMap& userInfo) {
        // The match already filters arg0; a bus without argument matching would not.
        if (name != name_ || !handler_) return;
        // A copy: the handler may remove this observation while it runs.
        const Handler handler = handler_;
        handler(name, userInfo);
    }

private:
    void disconnectFromBus() {
        bus_.disconnect(owner_, QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface),
                        QString::fromLatin1(kSignal), {name_}, QStringLiteral("sa{sv}"), this,
                        SLOT(deliver(QString, QVariantMap)));
        connected_ = false;
    }

    QDBusConnection& bus_;
    QString name_;
    QString owner_;
    Handler handler_;
    bool connected_ = false;
};

DistributedNotificationCenter::DistributedNotificationCenter(QDBusConnection bus) : bus_(std::move(bus)) {}

DistributedNotificationCenter::~DistributedNotificationCenter() { removeAllObservers(); }

bool DistributedNotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    if (!bus_.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), QString::fromLatin1(kSignal));
    // The name goes first, because it is the argument each observer's arg0 match compares.
    signal << name << userInfo;
    return bus_.send(signal);
}

quint64 DistributedNotificationCenter::addObserver(const QString& name, const QString& owner,
                                                   Handler handler) {
    // An empty owner would match every sender.
    if (owner.isEmpty() || !bus_.isConnected()) return 0;
    auto observation = std::make_unique<Observation>(bus_, name, owner, std::move(handler));
    if (!observation->connectToBus()) return 0;
    // Tokens start at 1 and are handed out only after a connect succeeds, which keeps 0 free to
    // mean failure.
    const quint64 token = next_++;
    observations_.emplace(token, std::move(observation));
    return token;
}

void DistributedNotificationCenter::removeObserver(quint64 token) { observations_.erase(token); }

void DistributedNotificationCenter::removeAllObservers() { observations_.clear(); }

}  // namespace vantle_wire

#include "DistributedNotificationCenter.moc"
