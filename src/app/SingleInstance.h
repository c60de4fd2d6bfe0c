#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

// One running application per desktop session. The first launch owns a name on the session bus;
// a later launch finds it taken, hands over to the running instance (which then runs its reopen
// handling, as after a click on its launcher) and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.signalcast.Signalcast")

public:
    enum class Role {
        Primary,    // this process owns the name and answers later launches
        Secondary,  // another instance runs: hand over and end
        Alone,      // no session bus: run without the single-instance check
    };

    static constexpr const char* kServiceName = "org.signalcast.Signalcast";
    static constexpr const char* kObjectPath = "/org/signalcast/Signalcast";

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString serviceName = QString::fromLatin1(kServiceName),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tries to own the name. As Primary, onReopen runs on the main thread for every later launch.
    // As Alone, problem() says why there is no check.
    Role claim(std::function<void()> onReopen);
    const std::string& problem() const { return problem_; }
    // As Secondary: asks the running instance to reopen. Answers whether it accepted.
    bool handOver();

public slots:
    // Called over the bus by a later launch. Answers at once; the reopen handling (which may show
    // a modal alert) runs afterwards from the event loop.
    Q_SCRIPTABLE void Reopen();

private:
    QDBusConnection bus_;
    const QString serviceName_;
    std::function<void()> onReopen_;
    bool registered_ = false;
    std::string problem_;
};
