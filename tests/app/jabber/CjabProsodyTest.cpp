#include <gmock/gmock.h>

#include <set>

#include "CjabPageFixture.h"
#include "ProsodyServer.h"
#include "devices/OrventDevices.h"
#include "lightcontrol/KelsaLightControl.h"
#include "lightcontrol/LightControlLibrary.h"
#include "lightcontrol/hid/sim/SimBackend.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kPassword = "pw-Alice-42";

// The shipped page against prosody, with a simulated light that carries CJAB.
class CjabProsody : public CjabPageFixture {
protected:
    void SetUp() override {
        if (const auto why = server.start()) GTEST_SKIP() << "prosody cannot run here: " << *why;
        ASSERT_TRUE(server.registerUser("alice", kPassword));
    }
    ~CjabProsody() override {
        wiring.reset();
        lightClock->releaseAll();
        lights.slots.clear();
        InstallLightControlLibrary(nullptr);
    }

    void plugCjabLight() {
        library = InstallLightControlPlatform(sim, libraryClock,
                                              std::shared_ptr<MainLoop>(&loop, [](MainLoop*) {}));
        for (int i = 0; i < 5; ++i) {
            auto slot = std::make_unique<OrventDevices>(lights, set, *lightClock, KeyAsText,
                                                        LightWorker::Handoff::WaitUntilDone);
            slot->Init();
            slot->SetDeviceIndex(i);
            lights.slots.push_back(std::move(slot));
        }
        identity = sim->plugType(DeviceTypeCode(4));
        std::int32_t found = 0;
        ASSERT_TRUE(FindDevices(&found));
        (void)PumpUntil([] { return false; }, 100ms);  // a plain pump: the discovery may queue work
        ASSERT_EQ(found, 1);
        lights.count = 1;
        lights.slots[0]->SetDeviceType(DeviceTypeCode(4));
        lights.slots[0]->SetConnectedApplication("CJAB");
        CjabApp& cjab = set.cjab();
        cjab.block().load();
        for (const auto& [status, colour] :
             {std::pair{GridStatus::DND, "color-purple"}, std::pair{GridStatus::Away, "color-yellow"},
              std::pair{GridStatus::Available, "color-green"}}) {
            ASSERT_TRUE(cjab.block().setCell(status, 0, kColumnEnabled, "Yes"));
            ASSERT_TRUE(cjab.block().setCell(status, 0, kColumnLight, colour));
            ASSERT_TRUE(cjab.block().setCell(status, 0, kColumnFlashSpeed, "flash-value-noFlash"));
            ASSERT_TRUE(cjab.block().setCell(status, 0, kColumnBrightness, "brightness-value-full"));
        }
    }

    void signIn(const std::string& password, const std::string& url) {
        enableWithSignIn(ProsodyServer::kDomain, "alice", password, url);
        makeWiring();
        set.cjab().EnableApplicationConnection();
        wiring->loadJabberPage(shippedPage());
    }

    static std::string shippedPage() {
        return std::string(SIGNALCAST_JABBER_PAGE_DIR) + "/CiscoJabber_WebAPI.html";
    }

    std::unique_ptr<ChildProcess> secondClient() {
        auto client = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", SIGNALCAST_SECOND_CLIENT,
                                     std::string("alice@") + ProsodyServer::kDomain + "/desk", kPassword,
                                     "127.0.0.1", std::to_string(server.c2sPort())});
        EXPECT_TRUE(PumpUntil([&] { return client->printed("ready"); }, 30s))
            << "the second client did not sign in";
        return client;
    }

    // A light carrying CJAB, the user's own client available, and the page signed in and showing
    // it; null when that fails.
    std::unique_ptr<ChildProcess> signedInBesideTheUsersClient() {
        plugCjabLight();
        auto client = secondClient();
        client->send("available");
        signIn(kPassword, server.boshUrl());
        const bool online =
            PumpUntil([&] { return manager.bCjabConnectedNow(); }, 20s) && statusBecomes("Online");
        EXPECT_TRUE(online);
        return online ? std::move(client) : nullptr;
    }

    bool statusBecomes(const std::string& status) {
        return PumpUntil([&] { return set.cjab().cjabCurrentStatus() == status; }, 20s);
    }

    // The presence resource of our page as the second client saw it, once it did.
    static std::string pageResource(ChildProcess& client) {
        for (const auto& line : client.lines())
            if (line.starts_with("presence signalcast-")) return line.substr(9, line.find(' ', 9) - 9);
        return {};
    }

    hid::sim::LightShow show() { return sim->show(identity); }

    ProsodyServer server{folder.path() / "prosody"};
    std::shared_ptr<VirtualClock> libraryClock = std::make_shared<VirtualClock>();
    std::shared_ptr<VirtualClock> lightClock = std::make_shared<VirtualClock>();
    std::shared_ptr<hid::sim::SimBackend> sim = std::make_shared<hid::sim::SimBackend>(loop, *lightClock);
    std::shared_ptr<LightControlLibrary> library;
    std::string identity;
};

TEST_F(CjabProsody, FollowsTheUsersOwnClientOntoTheLightAndSignsOut) {
    auto client = signedInBesideTheUsersClient();
    ASSERT_TRUE(client);
    EXPECT_GT(show().green, 0);

    client->send("dnd In a meeting");
    ASSERT_TRUE(statusBecomes("DoNotDisturb"));
    EXPECT_TRUE(set.cjab().bCjabStatusBusy());
    EXPECT_GT(show().red, 0);
    EXPECT_GT(show().blue, 0);
    EXPECT_EQ(show().green, 0);
    EXPECT_THAT(systemLog.lines(),
                ::testing::Contains(::testing::HasSubstr("jabberpresence=dnd;in%20a%20meeting")));

    client->send("away");
    ASSERT_TRUE(statusBecomes("Away"));
    EXPECT_GT(show().green, 0);
    EXPECT_GT(show().red, 0);
    client->send("available");
    ASSERT_TRUE(statusBecomes("Online"));

    // The page's own resource has a negative priority: it never takes the user's messages.
    const std::string resource = pageResource(*client);
    ASSERT_FALSE(resource.empty());
    EXPECT_TRUE(client->printed("priority " + resource + " -1"));

    // The user's client leaving reports no presence word of the table: the status stays.
    client->send("quit");
    client->finish();
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const auto& line : systemLog.lines())
                if (line.find("jabberpresence=unavailable") != std::string::npos) return true;
            return false;
        },
        20s));
    EXPECT_EQ(set.cjab().cjabCurrentStatus(), "Online");

    // Disconnect ends the session on the server: a watcher of the account sees the page leave.
    auto watcher = secondClient();
    watcher->send("available");
    ASSERT_TRUE(PumpUntil([&] { return !pageResource(*watcher).empty(); }, 20s));
    const std::string pageSession = pageResource(*watcher);
    requests.DisconnectCjab();
    EXPECT_EQ(set.cjab().cjabCurrentStatus(), "Offline");
    EXPECT_TRUE(PumpUntil([&] { return watcher->printed("presence " + pageSession + " unavailable"); }, 20s));
    watcher->send("quit");
}

// Cisco Jabber checked in the Connections window but not yet applied with OK: it is not on, so its
// page is not there yet when Connect is pressed.
TEST_F(CjabProsody, ConnectBeforeTheSwitchIsAppliedLoadsThePageAndSignsIn) {
    makeWiring();
    wiring->loadJabberPage(shippedPage());
    ASSERT_EQ(wiring->page(), nullptr);
    auto watcher = secondClient();
    watcher->send("available");
    manager.SetSelectedWord(ConnectionId::Cjab, "Yes");

    requests.buttonConnect_Clicked(ConnectionId::Cjab,
                                   SignInTexts{ProsodyServer::kDomain, "alice", kPassword, server.boshUrl()});
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow() || !alerts.shown().empty(); }, 30s));
    EXPECT_TRUE(alerts.shown().empty()) << alerts.messages().front();
    EXPECT_TRUE(manager.bCjabConnectedNow());
    ASSERT_TRUE(statusBecomes("Online"));
    EXPECT_TRUE(PumpUntil([&] { return !pageResource(*watcher).empty(); }, 20s));

    // OK then switches Cisco Jabber on: the page stays, and the sign-in is not made again.
    manager.SetEnabled(ConnectionId::Cjab, true);
    set.cjab().EnableApplicationConnection();
    PumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(pagesMade, 1);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(manager.bCjabConnectedNow());
    std::set<std::string> pageSessions;
    for (const auto& line : watcher->lines())
        if (line.starts_with("presence signalcast-"))
            pageSessions.insert(line.substr(9, line.find(' ', 9) - 9));
    EXPECT_EQ(pageSessions.size(), 1u);
    watcher->send("quit");
}

TEST_F(CjabProsody, AWrongPasswordIsRefused) {
    signIn("wrong", server.boshUrl());
    ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }, 30s));
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-incorrect-notauthorized"});
    EXPECT_FALSE(manager.bCjabConnectedNow());
}

TEST_F(CjabProsody, AStoppedServerIsUnavailable) {
    server.stop();
    signIn(kPassword, server.boshUrl());
    ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }, 90s));
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
    EXPECT_FALSE(manager.bCjabConnectedNow());
}

// Switching Cisco Jabber off leaves its session alone: the page (and its helper) stays while signed
// in, and the presence reaches the lights again once it is back on. The page goes only once it
// holds no session.
TEST_F(CjabProsody, SwitchingOffKeepsTheSessionAndThePageGoesOnlyAfterADisconnect) {
    auto client = signedInBesideTheUsersClient();
    ASSERT_TRUE(client);
    ASSERT_TRUE(PumpUntil([&] { return !pageResource(*client).empty(); }, 20s));
    const std::string pageSession = pageResource(*client);

    manager.DisableCjab();
    set.cjab().DisableApplicationConnection();
    EXPECT_FALSE(PumpUntil(
        [&] { return !helper.isRunning() || client->printed("presence " + pageSession + " unavailable"); },
        CjabPageWiring::kPageDropDelay + 5s))
        << "the session ended with the switch-off";
    EXPECT_TRUE(manager.bCjabConnectedNow());
    EXPECT_EQ(set.cjab().cjabCurrentStatus(), "Online");

    manager.EnableCjab();
    set.cjab().EnableApplicationConnection();
    EXPECT_GT(show().green, 0);
    client->send("dnd In a meeting");
    ASSERT_TRUE(statusBecomes("DoNotDisturb"));
    EXPECT_GT(show().red, 0);
    EXPECT_GT(show().blue, 0);
    EXPECT_EQ(pagesMade, 1);

    requests.DisconnectCjab();
    EXPECT_TRUE(PumpUntil([&] { return client->printed("presence " + pageSession + " unavailable"); }, 20s));
    manager.DisableCjab();
    set.cjab().DisableApplicationConnection();
    EXPECT_TRUE(PumpUntil([&] { return !helper.isRunning(); }, CjabPageWiring::kPageDropDelay + 20s));
    EXPECT_EQ(wiring->page(), nullptr);
    client->send("quit");
}

// The server keeps a BOSH session it is not told about for a minute; the quit tells it.
TEST_F(CjabProsody, TheQuitEndsTheSessionOnTheServerBeforeThePageGoes) {
    signIn(kPassword, server.boshUrl());
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }, 20s));
    auto watcher = secondClient();
    watcher->send("available");
    ASSERT_TRUE(PumpUntil([&] { return !pageResource(*watcher).empty(); }, 20s));
    const std::string pageSession = pageResource(*watcher);

    CjabConnectOperations(set.cjab()).disconnectFromServerAtQuit(ConnectionId::Cjab);
    wiring.reset();  // the page and its renderer go, as at the end of the program
    EXPECT_TRUE(PumpUntil([&] { return watcher->printed("presence " + pageSession + " unavailable"); }, 20s));
    watcher->send("quit");
}

}  // namespace
