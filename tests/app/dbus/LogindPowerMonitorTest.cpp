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
#include <vector>

#include "QtTestApplication.h"
#include "app/LogindPowerMonitor.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// A login manager on its own connection of the private bus: answers each Inhibit with the write
// end of a pipe of its own (whose read end sees end-of-file once every copy of the write end is
// closed) and sends PrepareForSleep on demand.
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
        for (int fd : readEnds_) ::close(fd);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Inhibit")) return false;
        QStringList args;
        for (const QVariant& a : message.arguments()) args << a.toString();
        int fds[2];
        if (::pipe(fds) != 0) return false;
        inhibits.push_back(args);
        readEnds_.push_back(fds[0]);
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))));
        ::close(fds[1]);
        return true;
    }

    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kManager, QStringLiteral("PrepareForSleep"));
        signal << start;
        bus_.send(signal);
    }
    // True once the descriptor of inhibitor i (in the order asked for) is closed everywhere.
    bool inhibitorReleased(std::size_t i) const {
        pollfd p{readEnds_.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

    std::vector<QStringList> inhibits;  // the arguments of each Inhibit, in order

private:
    QDBusConnection bus_;
    std::vector<int> readEnds_;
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
    ASSERT_EQ(logind.inhibits.size(), 1u);
    EXPECT_EQ(logind.inhibits[0], (QStringList{"idle", "Signalcast", "receiving OSC messages", "block"}));
    EXPECT_FALSE(logind.inhibitorReleased(0));
    monitor.reset();
    EXPECT_TRUE(logind.inhibitorReleased(0));
}

// The system waits for the sleep handler, which resets the lights, before it suspends: a sleep
// delay is held while observing, released once the handler returned and taken again on wake.
TEST(LogindPowerMonitorTest, SleepWaitsForTheHandlerThroughADelayInhibitor) {
    FakeLogind logind;
    LogindPowerMonitor monitor(monitorBus());
    std::vector<std::string> events;
    bool heldDuringSleep = false;
    ASSERT_EQ(monitor.observe(
                  [&] {
                      heldDuringSleep = !logind.inhibitorReleased(0);
                      events.push_back("sleep");
                  },
                  [&] { events.push_back("wake"); }),
              std::nullopt);
    ASSERT_TRUE(PumpUntil([&] { return monitor.sleepDelayHeld(); }));
    ASSERT_EQ(logind.inhibits.size(), 1u);
    EXPECT_EQ(logind.inhibits[0].at(0), "sleep");
    EXPECT_EQ(logind.inhibits[0].at(1), "Signalcast");
    EXPECT_EQ(logind.inhibits[0].at(3), "delay");

    logind.prepareForSleep(true);
    ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    EXPECT_TRUE(heldDuringSleep) << "the delay lasts until the lights are reset";
    EXPECT_TRUE(logind.inhibitorReleased(0));
    EXPECT_FALSE(monitor.sleepDelayHeld());

    logind.prepareForSleep(false);
    ASSERT_TRUE(PumpUntil([&] { return monitor.sleepDelayHeld(); }));
    EXPECT_THAT(events, ElementsAre("sleep", "wake"));
    ASSERT_EQ(logind.inhibits.size(), 2u);
    EXPECT_EQ(logind.inhibits[1], logind.inhibits[0]);
    EXPECT_FALSE(logind.inhibitorReleased(1));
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
