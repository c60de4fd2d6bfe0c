// The signalcast program with one fake hidraw light given to the Zoom connection, and the fake
// Zoom client on the program's private session bus: the client's presence reaches the light
// through the real plug-in; the same notification from anyone else does not.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "FakeZoomClient.h"
#include "ProgramOnFakeLight.h"
#include "core/ConfigurationSettings.h"

namespace {

using namespace std::chrono_literals;
using Bytes = FakeHidrawNode::Bytes;

const QString kToTheApplication = QStringLiteral("ZoomVideoClientToZoomLauncher3rdSdk");

QString Presence(int code) {
    return QStringLiteral(R"({"commandId":1,"data":[{"PresenceStatus":%1}]})").arg(code);
}
constexpr int kAvailable = 1;
constexpr int kIncomingCall = 2;
constexpr int kAway = 6;

bool ShowsAvailable(const std::vector<Bytes>& writes) { return ShowsChannels(writes, false, true, false); }

// Red, flashing and ringing: the first-run look of an incoming call.
bool ShowsIncomingCall(const std::vector<Bytes>& writes) {
    const auto shown = ShownByWrites(writes);
    return ShowsChannels(writes, true, false, false) && shown.flashing && shown.playing;
}

bool ShowsAway(const std::vector<Bytes>& writes) { return ShowsChannels(writes, true, true, false); }

class ZoomE2E : public ProgramOnFakeLight {};

TEST_F(ZoomE2E, TheClientsPresenceReachesTheLightAndAnotherSendersDoesNot) {
    // The light in slot 0 belongs to Zoom, switched on, with the looks of three statuses in use.
    writeSettings([](ConfigurationSettings& settings) {
        settings.StoreSettings_ZoomSelected("Yes");
        settings.StoreSettings_ZoomEnabled("Yes");
        settings.StoreSettings_ApplicationDevice0("ZOOM");
        for (GridStatus status : {GridStatus::Available, GridStatus::IncomingCall, GridStatus::Away})
            settings.store(*Key::grid(GridConnection::Zoom, status, GridAttribute::Enabled, 0), "Yes");
    });
    FakeZoomClient client(QStringLiteral(ZOOM_CLIENT_ID));
    ASSERT_TRUE(client.ready()) << "the fake Zoom client did not come up owning its name";
    start();

    // Until the program listens, the client's presence goes unheard, so the client repeats it.
    bool available = false;
    for (const auto until = std::chrono::steady_clock::now() + kStartBound;
         !available && std::chrono::steady_clock::now() < until;) {
        ASSERT_TRUE(client.send(kToTheApplication, Presence(kAvailable)));
        available = node_.waitFor(500ms, ShowsAvailable);
    }
    ASSERT_TRUE(available) << "the light never showed Zoom's available look; writes: " << writeCount() << "\n"
                           << debugLog();

    ASSERT_TRUE(client.send(kToTheApplication, Presence(kIncomingCall)));
    ASSERT_TRUE(node_.waitFor(kPatience, ShowsIncomingCall))
        << "no incoming-call look; writes: " << writeCount();
    const std::size_t ringingFrom = writeCount();

    // Another connection on the bus sends the same notification; the client's own next word goes
    // after it, so once the light shows that word, the other one would have shown first.
    FakeZoomClient other(QStringLiteral("org.signalcast.test.NotTheZoomClient"));
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(other.send(kToTheApplication, Presence(kAvailable)));
    ASSERT_TRUE(client.send(kToTheApplication, Presence(kAway)));
    ASSERT_TRUE(node_.waitFor(kPatience, ShowsAway)) << "no away look; writes: " << writeCount();
    const std::vector<Bytes> writes = node_.writes();
    for (std::size_t n = ringingFrom; n <= writes.size(); ++n)
        ASSERT_FALSE(ShowsAvailable({writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(n)}))
            << "the other sender's presence reached the light after write " << n;

    quit();
}

}  // namespace
