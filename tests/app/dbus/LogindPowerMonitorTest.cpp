#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <atomic>
#include <memory>
#include <thread>

#include "QtTestApplication.h"
#include "app/LogindPowerMonitor.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// A login manager on its own connection of the private bus: answers Inhibit with the write end of
// a pipe (whose read end sees end-of-file once every copy of the write end is closed) and sends
// PrepareForSleep on demand.
class FakeLogind final : public QDBusVirtualObject {
public:
    FakeLogind()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"))) {
        EXPECT_TRUE(bus_.registerVirtualObject(kPath, this));
        EXPECT_TRUE(bus_.registerService(kService));
    }
    ~FakeLogind() override {
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
        if (readEnd_ >= 0) ::close(readEnd_);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Inhibit")) return false;
        for (const QVariant& a : message.arguments()) inhibitArgs << a.toString();
        int fds[2];
        if (::pipe(fds) != 0) return false;
        readEnd_ = fds[0];
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))));
        ::close(fds[1]);
        return true;
    }

    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kManager, QStringLiteral("PrepareForSleep"));
        signal << start;
        bus_.send(signal);
    }
    // True once the inhibitor's descriptor is closed everywhere.
    bool inhibitorReleased() const {
        pollfd p{readEnd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

    QStringList inhibitArgs;

private:
    QDBusConnection bus_;
    int readEnd_ = -1;
};

QDBusConnection monitorBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("monitor"));
}

TEST(LogindPowerMonitorTest, SleepAndWakeFollowPrepareForSleep) {
    FakeLogind logind;
    LogindPowerMonitor monitor(monitorBus());
    std::vector<std::string> events;
    ASSERT_EQ(monitor.observe([&] { events.push_back("sleep"); }, [&] { events.push_back("wake"); }),
              std::nullopt);
    logind.prepareForSleep(true);
    logind.prepareForSleep(false);
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));
    EXPECT_THAT(events, ElementsAre("sleep", "wake"));
}

TEST(LogindPowerMonitorTest, IdleInhibitorIsTakenWithTheReasonAndHeldUntilTheMonitorGoes) {
    FakeLogind logind;
    auto monitor = std::make_unique<LogindPowerMonitor>(monitorBus());
    // The fake answers from this thread's event loop, so the blocking call is made from another.
    std::optional<std::string> problem = "not called";
    std::atomic<bool> done{false};
    std::thread call([&] {
        problem = monitor->beginActivity("receiving OSC messages");
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    call.join();
    ASSERT_EQ(problem, std::nullopt);
    EXPECT_TRUE(monitor->activityHeld());
    EXPECT_EQ(logind.inhibitArgs, (QStringList{"idle", "Signalcast", "receiving OSC messages", "block"}));
    EXPECT_FALSE(logind.inhibitorReleased());
    monitor.reset();
    EXPECT_TRUE(logind.inhibitorReleased());
}

TEST(LogindPowerMonitorTest, NoLoginManagerOrNoBusMeansNoHoldAndSaysWhy) {
    LogindPowerMonitor noLogind(monitorBus());  // nobody owns the login manager's name
    const auto problem = noLogind.beginActivity("receiving OSC messages");
    ASSERT_TRUE(problem.has_value());
    EXPECT_THAT(*problem, HasSubstr("no idle inhibitor"));
    EXPECT_FALSE(noLogind.activityHeld());

    LogindPowerMonitor offline(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                             QStringLiteral("offline")));
    EXPECT_EQ(offline.observe([] {}, [] {}), "no system bus");
    EXPECT_EQ(offline.beginActivity("receiving OSC messages"), "no system bus");
}

}  // namespace
