#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

// Cross-process notifications between the Zoom client and Signalcast over the session bus:
// the signal Notification(s name, a{sv} userInfo) at /org/signalcast/DistributedNotifications,
// interface org.signalcast.DistributedNotifications. A message's user information holds string
// values ("content", "Param_ActivateZoomApplicationExternally"); no content is an empty map.
//
// Used by the plug-in, the application and the test's fake Zoom client. Lives on the thread that
// runs the Qt event loop; handlers are called there.
namespace vantle_wire {

inline constexpr char kObjectPath[] = "/org/signalcast/DistributedNotifications";
inline constexpr char kInterface[] = "org.signalcast.DistributedNotifications";
inline constexpr char kSignal[] = "Notification";

class DistributedNotificationCenter final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& name, const QVariantMap& userInfo)>;

    explicit DistributedNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    ~DistributedNotificationCenter() override;

    // Emits the notification at once; false when the bus refused it or is not connected.
    bool post(const QString& name, const QVariantMap& userInfo);
    // Calls handler for every notification named `name` whose sender owns the well-known bus
    // name `owner` when it is sent; anything else posting that name is never delivered. Answers a
    // token (never 0), or 0 when the bus refused the match.
    quint64 addObserver(const QString& name, const QString& owner, Handler handler);
    // Nothing arrives for the token afterwards; unknown tokens are ignored.
    void removeObserver(quint64 token);
    void removeAllObservers();

    QDBusConnection& bus() { return bus_; }

private:
    class Observation;
    QDBusConnection bus_;
    std::map<quint64, std::unique_ptr<Observation>> observations_;
    quint64 next_ = 1;
};

}  // namespace vantle_wire
