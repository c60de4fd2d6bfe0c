#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <filesystem>
#include <thread>

#include "QtTestApplication.h"
#include "app/InstanceLock.h"
#include "app/SingleInstance.h"
#include "support/Patience.h"
#include "support/TempFolder.h"

namespace {

QDBusConnection bus(const char* name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(name));
}

TEST(SingleInstanceTest, SecondLaunchHandsOverAndTheFirstReopens) {
    int reopens = 0;
    auto first = std::make_unique<SingleInstance>(bus("first"));
    ASSERT_EQ(first->claim([&] { ++reopens; }), SingleInstance::Role::Primary);

    SingleInstance second(bus("second"));
    ASSERT_EQ(second.claim([] { FAIL() << "the second launch never reopens"; }),
              SingleInstance::Role::Secondary);
    // The hand-over blocks until the first instance answered, which needs the main loop running.
    std::atomic<bool> handedOver{false}, done{false};
    std::thread launch([&] {
        handedOver = second.handOver();
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load() && reopens == 1; }));
    launch.join();
    EXPECT_TRUE(handedOver);

    // Once the first instance is gone the name is free again and nobody answers a hand-over.
    first.reset();
    EXPECT_FALSE(second.handOver());
    SingleInstance third(bus("third"));
    EXPECT_EQ(third.claim([] {}), SingleInstance::Role::Primary);
}

TEST(SingleInstanceTest, WithoutASessionBusTheApplicationRunsAlone) {
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                       QStringLiteral("offline")));
    EXPECT_EQ(alone.claim([] {}), SingleInstance::Role::Alone);
    EXPECT_EQ(alone.problem(), "no session bus");
}

// Starts the program again and expects it to end by itself with status 0; answers its standard error.
QByteArray SecondStartEndsWithZero(const QProcessEnvironment& env) {
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(SIGNALCAST_BINARY), {});
    if (!second.waitForFinished(kPatienceMs)) {
        ADD_FAILURE() << "the second start did not end";
        return {};
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    return second.readAllStandardError();
}

// The real program: a second launch ends at once with status 0 while the first keeps running,
// and a termination signal ends the first through its quit sequence.
TEST(SingleInstanceTest, RealProgramHandsOverAndQuitsCleanlyOnSignal) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(SIGNALCAST_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(kPatienceMs));
    auto* busInterface = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return busInterface->isServiceRegistered(QString::fromLatin1(SingleInstance::kServiceName))
                .value();
        },
        kPatience));

    SecondStartEndsWithZero(env);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();  // SIGTERM; it signals nothing once Qt has reaped the process
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(first.readAllStandardOutput().endsWith("Kelsa: App quits\n"));
}

// Without a session bus the lock finds the first instance: the second start says so and ends
// with status 0 while the first keeps running.
TEST(SingleInstanceTest, RealProgramWithoutASessionBusFindsTheFirstByItsLock) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Private to this test program (see the tests' main), so no other run holds it.
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    ASSERT_FALSE(runtime.isEmpty());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(SIGNALCAST_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(kPatienceMs));
    // Asks without keeping the lock.
    const auto held = [file = runtime.toStdString() + "/signalcast.lock"] {
        return InstanceLock(file).acquire() == InstanceLock::Result::HeldElsewhere;
    };
    ASSERT_TRUE(PumpUntil(held));

    EXPECT_TRUE(SecondStartEndsWithZero(env).contains("signalcast: Signalcast is already running\n"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // However the first ends (this may come before its own signal handling is set up), the
    // kernel drops its lock.
    first.kill();  // SIGKILL
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));
    EXPECT_FALSE(held()) << "the lock went with the first";
}

// Without a session bus or a runtime folder the lock is always in the user's state folder: a place
// under tmp that another user made, and may remove again (a sticky tmp lets them), does not move it,
// so a start after that place went still finds the first. A state folder that is a link to a folder
// of the user's (state kept on another disk) holds the lock as a plain one does.
TEST(SingleInstanceTest, RealProgramWithoutARuntimeFolderLocksInTheStateFolderWhereverTmpStands) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "the state folder is a link" : "the state folder is a folder");
        TempFolder tmp, state;
        const std::filesystem::path place = tmp / ("signalcast-" + std::to_string(::geteuid()));
        std::filesystem::create_directory(place);
        // Another user's where this test may give it away, else at least open to others.
        std::filesystem::permissions(place, std::filesystem::perms(0755));
        const bool anotherUsers = ::chown(place.c_str(), 65534, 65534) == 0;
        SCOPED_TRACE(anotherUsers ? "another user's place" : "a place open to others");
        if (linked) {
            std::filesystem::create_directory(state / "elsewhere");
            std::filesystem::create_directory_symlink(state / "elsewhere", state / "signalcast");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.path().string()));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(state.path().string()));
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"})
            env.remove(QString::fromLatin1(name));
        const std::string file = (state / "signalcast" / "signalcast.lock").string();
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(SIGNALCAST_BINARY), {});
        ASSERT_TRUE(first.waitForStarted(kPatienceMs));
        const auto held = [&file] {
            return InstanceLock(file).acquire() == InstanceLock::Result::HeldElsewhere;
        };
        EXPECT_TRUE(PumpUntil(held, kPatience));

        std::filesystem::remove(place);
        EXPECT_TRUE(SecondStartEndsWithZero(env).contains("signalcast: Signalcast is already running\n"));
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_FALSE(std::filesystem::exists(place)) << "no lock place is made under tmp";

        first.kill();  // SIGKILL
        ASSERT_TRUE(first.waitForFinished(kPatienceMs));
        EXPECT_FALSE(held()) << "the lock went with the first";
    }
}

}  // namespace
