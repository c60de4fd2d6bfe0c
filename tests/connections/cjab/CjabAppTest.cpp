/*
 * Drives the Cisco Jabber connection through its sign-in pass, page scripts, errors and presence
 * over the window fixture. A fake page records each script and answers with functionsPresent. The
 * fixture gives CjabApp a sign-in world made of the loop, the alerts, the requests, an optional
 * page-load hook and a callback that counts ended sessions. Most tests start a pass and pump the
 * main loop until it ends. They then check the scripts sent, the alerts, the Connect and Cancel
 * buttons and the manager's connected flag. Page reports are queued and take effect only when the
 * loop runs its pending work, which lets tests place reports before or after a sign-out or page
 * loss.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "connections/ConnectionsWindowFixture.h"
#include "connections/cjab/CjabApp.h"
#include "connections/cjab/CjabConnectOperations.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/window/ConnectDispatcher.h"
#include "core/DebugLog.h"
#include "support/ScopedProcessWide.h"

namespace {

// The page: records each script and answers "ok" unless told that its functions are missing.
class FakePageScripts final : public CjabPageScripts {
public:
    // Calls done at once, inside evaluate, with functionsPresent as the answer.
    void evaluate(std::string script, std::function<void(bool)> done) override {
        scripts.push_back(script);
        done(functionsPresent);
    }
    // Keeps the bound it was given, so the quit test can check which bound the sign-out used.
    bool evaluateAndWait(std::string script, std::chrono::milliseconds bound) override {
        waitedFor.push_back(bound);
        scripts.push_back(script);
        return functionsPresent;
    }
    std::vector<std::chrono::milliseconds> waitedFor;
    std::vector<std::string> scripts;
    bool functionsPresent = true;
};

class CjabSignIn : public ConnectionsWindowFixture {
protected:
    // The fourth member of the world, the page-load hook, is left empty here; tests that need to
    // hold the load replace the world.
    CjabSignIn() {
        requests.setButtons(&buttons);
        cjab().setSignInWorld(
            CjabApp::SignInWorld{loop.get(), &alerts, &requests, {}, [this] { ++sessionsEnded; }});
        cjab().setPageScripts(&page);
        // Valid values by default; tests that need others overwrite them before connecting.
        manager->SetCjabSignInValues("corp.test", "alice", "pw-Secret-123",
                                     "https://xmpp.corp.test/http-bind");
    }
    // Drops the world, whose session callback captures this, before the fixture's members are
    // destroyed.
    ~CjabSignIn() override { cjab().setSignInWorld(std::nullopt); }

    CjabApp& cjab() { return set->cjab(); }

    // Starts a pass and pumps the main loop until it has ended.
    void connectAndWait() {
        cjab().ConnectToCjabServer();
        // Waits until the pass has ended, then runs what it left queued, so alerts and buttons are
        // final when the test checks them.
        ASSERT_TRUE(loop->runUntil([this] { return !cjab().isConnectionPassRunning(); }));
        loop->runPending();
    }

    RecordingButtons buttons;
    FakePageScripts page;
    int sessionsEnded = 0;
};

// The sessionsEnded check after the loop expects exactly one ended session for each failed case.
TEST_F(CjabSignIn, EachMissingValueOrAForeignHttpUrlAlertsAndCallsNothing) {
    const SignInTexts good{"corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind"};
    struct Case {
        const char* name;
        SignInTexts texts;
        const char* alert;
    };
    std::vector<Case> cases;
    // Four cases, each clearing one of the four values through a pointer chosen by index; all four
    // expect the same login alert.
    for (int field = 0; field < 4; ++field) {
        SignInTexts t = good;
        std::string* values[] = {&t.domain, &t.userName, &t.password, &t.httpBindingUrl};
        values[field]->clear();
        cases.push_back({"an empty value", t, "cjab-incorrect-login"});
    }
    SignInTexts plain = good;
    // Plain http to a named host is refused; the next test signs in over plain http to 127.0.0.1.
    plain.httpBindingUrl = "http://xmpp.corp.test/http-bind";
    cases.push_back({"plain http to another host", plain, "cjab-https-required"});
    for (const auto& [name, t, alert] : cases) {
        alerts.clear();
        page.scripts.clear();
        // Each case starts as if connected, with Connect off and Cancel on, so the checks below
        // see the failure path turn them back.
        manager->SetbCjabConnectedNow(true);
        buttons.connect = false;
        buttons.cancel = true;
        manager->SetCjabSignInValues(t.domain, t.userName, t.password, t.httpBindingUrl);
        connectAndWait();
        ASSERT_EQ(alerts.shown().size(), 1u) << name;
        EXPECT_EQ(alerts.shown()[0].title, "Signalcast");
        EXPECT_EQ(alerts.shown()[0].message, alert) << name;
        EXPECT_EQ(buttons.connect, true) << name;
        EXPECT_EQ(buttons.cancel, false) << name;
        EXPECT_FALSE(manager->bCjabConnectedNow()) << name;
        EXPECT_TRUE(page.scripts.empty()) << name;
    }
    EXPECT_EQ(sessionsEnded, static_cast<int>(cases.size()));
}

TEST_F(CjabSignIn, SignsInWithTheFourValuesThenConnectsAndKeepsThePasswordOutOfTheLog) {
    TempFolder logFolder;
    // Installs a debug log in its own folder for this test only, so its file holds only what this
    // test writes.
    ScopedProcessWide<DebugLog> debugLog(std::make_shared<DebugLog>(logFolder.path()));
    // The quote in the user name must reach the page escaped, as the expected script shows.
    manager->SetCjabSignInValues("corp.test", "al\"ice", "pw-Secret-123", "http://127.0.0.1:5280/http-bind");
    connectAndWait();
    ASSERT_EQ(page.scripts.size(), 2u);
    EXPECT_NE(
        page.scripts[0].find(
            R"(InitializeCredentials("al\"ice","pw-Secret-123","corp.test","http://127.0.0.1:5280/http-bind"))"),
        std::string::npos);
    EXPECT_NE(page.scripts[1].find("ConnectToServer()"), std::string::npos);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(buttons.connect, false);
    EXPECT_EQ(buttons.cancel, true);
    EXPECT_TRUE(manager->bCjabConnectedNow());
    EXPECT_EQ(sessionsEnded, 0);

    // The not-authorized report ends the page's session; only after it is the log read.
    cjab().queuePageReport(CjabConnectionErrorReport{"not-authorized"});
    loop->runPending();
    EXPECT_EQ(sessionsEnded, 1) << "the page holds no session after the error";
    std::ifstream in(sharedDebugLog().logFile());
    std::stringstream text;
    text << in.rdbuf();
    // "pw-Secret-123" has 13 characters: the log records that length but never the password
    // itself.
    EXPECT_NE(text.str().find("password length 13"), std::string::npos);
    EXPECT_EQ(text.str().find("pw-Secret-123"), std::string::npos);
}

TEST_F(CjabSignIn, APageWithoutTheFunctionsTakesTheFailurePath) {
    page.functionsPresent = false;
    connectAndWait();
    // Without the page functions the credentials script fails, so no connect script follows it.
    ASSERT_EQ(page.scripts.size(), 1u);  // no connect without credentials
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
    EXPECT_EQ(buttons.connect, true);
    EXPECT_EQ(buttons.cancel, false);
    EXPECT_FALSE(manager->bCjabConnectedNow());
}

// With no page at all the pass fails the same way, with the service-unavailable alert.
TEST_F(CjabSignIn, NoPageTakesTheFailurePath) {
    cjab().setPageScripts(nullptr);
    connectAndWait();
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
    EXPECT_FALSE(manager->bCjabConnectedNow());
}

TEST_F(CjabSignIn, TheSignInWaitsForThePageToLoadAndFailsWhenItCannot) {
    // Runs once with a page that loads and once with one that does not.
    for (const bool loads : {true, false}) {
        alerts.clear();
        page.scripts.clear();
        manager->SetbCjabConnectedNow(false);
        std::function<void(bool)> pending;
        cjab().setSignInWorld(CjabApp::SignInWorld{
            loop.get(), &alerts, &requests, [&](std::function<void(bool)> loaded) { pending = loaded; }, {}});
        cjab().ConnectToCjabServer();
        ASSERT_TRUE(loop->runUntil([&] { return pending != nullptr; })) << loads;
        loop->runPending();
        EXPECT_TRUE(page.scripts.empty()) << "no call before the page has loaded";
        pending(loads);
        ASSERT_TRUE(loop->runUntil([this] { return !cjab().isConnectionPassRunning(); }));
        loop->runPending();
        // A loaded page gets the credentials and the connect script; a page that failed to load
        // gets neither and brings the alert.
        EXPECT_EQ(page.scripts.size(), loads ? 2u : 0u);
        EXPECT_EQ(manager->bCjabConnectedNow(), loads);
        EXPECT_EQ(alerts.messages(),
                  loads ? std::vector<std::string>{} : std::vector<std::string>{"cjab-service-unavailable"});
    }
}

// Two passes would sign in on the one page at once: a Connect while one runs is dropped, and one
// after it has ended starts the next.
TEST_F(CjabSignIn, AConnectWhileAPassRunsIsDropped) {
    // Each pass that asks for the page adds its load callback here, so the number of passes can be
    // counted.
    std::vector<std::function<void(bool)>> loads;
    cjab().setSignInWorld(
        CjabApp::SignInWorld{loop.get(),
                             &alerts,
                             &requests,
                             [&](std::function<void(bool)> loaded) { loads.push_back(loaded); },
                             {}});
    const auto passOnceLoaded = [&] {
        ASSERT_TRUE(loop->runUntil([&] { return !loads.empty(); }));
        // std::exchange empties the list as the callbacks run, so a later request by another pass
        // shows up as new.
        for (auto& loaded : std::exchange(loads, {})) loaded(true);
        ASSERT_TRUE(loop->runUntil([this] { return !cjab().isConnectionPassRunning(); }));
        loop->runPending();
    };
    // Two Connects in a row; the checks below expect a single pass with one sign-in and one
    // connect script.
    cjab().ConnectToCjabServer();
    cjab().ConnectToCjabServer();
    passOnceLoaded();
    EXPECT_EQ(page.scripts.size(), 2u) << "one sign-in and one connect";
    EXPECT_TRUE(manager->bCjabConnectedNow());
    // A second pass would ask for the page too. (A short look: a busy machine can hide the fault
    // from it but cannot make it report one.)
    EXPECT_FALSE(loop->runUntil([&] { return !loads.empty() || page.scripts.size() > 2; },
                                std::chrono::milliseconds(300)))
        << "a second pass ran";

    // A third Connect after the first pass ended starts a new pass, which adds two more scripts.
    cjab().ConnectToCjabServer();
    passOnceLoaded();
    EXPECT_EQ(page.scripts.size(), 4u) << "a Connect after the pass has ended signs in again";
}

TEST_F(CjabSignIn, TheManagersConnectReachesThePassThroughTheOperations) {
    auto dispatcher = std::make_shared<ConnectDispatcher>();
    // The dispatcher sends Cjab to its real operations and Teams to the recording ones, so the two
    // routes can be told apart.
    dispatcher->setEntry(ConnectionId::Cjab, std::make_shared<CjabConnectOperations>(cjab()));
    dispatcher->setEntry(ConnectionId::Teams, ops);
    requests.setOperations(dispatcher);
    // Enabled and tried last time: with these, ConnectToCjabServerIfRequired starts a pass, as the
    // wait on the connected flag shows.
    manager->SetEnabled(ConnectionId::Cjab, true);
    manager->SetTriedLastTime(ConnectionId::Cjab, "Yes");
    requests.ConnectToCjabServerIfRequired();
    ASSERT_TRUE(loop->runUntil([this] { return manager->bCjabConnectedNow(); }));
    EXPECT_EQ(page.scripts.size(), 2u);
    requests.DisconnectCjab();
    // The disconnect reaches the page at once, without pumping the loop.
    ASSERT_EQ(page.scripts.size(), 3u);
    EXPECT_NE(page.scripts[2].find("DisconnectFromServer()"), std::string::npos);
    // The other connections' entries are not touched.
    requests.ConnectToTeamsServer();
    EXPECT_EQ(ops->calls, std::vector<std::string>{"connect TEAMS"});
}

// A refused sign-in ("not-authorized") is tried again only when the user connects: no timer of
// the main window reconnects Cisco Jabber.
TEST_F(CjabSignIn, ARefusedSignInIsNotTriedAgainOnItsOwn) {
    auto dispatcher = std::make_shared<ConnectDispatcher>();
    dispatcher->setEntry(ConnectionId::Cjab, std::make_shared<CjabConnectOperations>(cjab()));
    requests.setOperations(dispatcher);
    // Starts the main window's timers, including a reconnect monitor for Cjab, so the check after
    // a minute covers them.
    ConnectionTimers timers(*loop, *manager, *set, selection);
    timers.setOperations(dispatcher);
    timers.startPriorityTimer();
    for (ConnectionId id : {ConnectionId::Sfb, ConnectionId::Teams, ConnectionId::Cjab})
        timers.startReconnectMonitor(id);
    manager->SetEnabled(ConnectionId::Cjab, true);
    // Counts only the connect scripts; the credentials scripts do not count.
    const auto connects = [this] {
        return std::count_if(page.scripts.begin(), page.scripts.end(), [](const std::string& script) {
            return script.find("ConnectToServer()") != std::string::npos;
        });
    };
    // A Connect click with a wrong password, which the page then refuses with not-authorized.
    requests.buttonConnect_Clicked(ConnectionId::Cjab,
                                   {"corp.test", "alice", "wrong", "https://xmpp.corp.test/http-bind"});
    ASSERT_TRUE(loop->runUntil([this] { return !cjab().isConnectionPassRunning(); }));
    ASSERT_EQ(connects(), 1);
    cjab().queuePageReport(CjabConnectionErrorReport{"not-authorized"});
    loop->runPending();
    ASSERT_EQ(alerts.messages(), std::vector<std::string>{"cjab-incorrect-notauthorized"});

    // A minute on the library clock, which drives the main loop's timers. Neither a second connect
    // nor a second alert follows.
    loop->advance(std::chrono::minutes(1));
    EXPECT_EQ(connects(), 1);
    EXPECT_EQ(alerts.messages().size(), 1u);
}

TEST_F(CjabSignIn, DisconnectWithoutSignInStillCallsThePageAndShowsOffline) {
    // Called without any sign-in, it still sends the page's disconnect script, shows Offline and
    // counts one ended session.
    cjab().DisconnectFromServer();
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_NE(page.scripts[0].find("DisconnectFromServer()"), std::string::npos);
    EXPECT_EQ(cjab().cjabCurrentStatus(), "Offline");
    EXPECT_EQ(cjab().cjabUserStatus(), "Offline");
    EXPECT_EQ(sessionsEnded, 1);
}

TEST_F(CjabSignIn, ASignOutDropsThePagesReportsUntilTheNextConnect) {
    // One light, type 4, carrying the CJAB code list, whose DND row shows purple.
    plugLights({{DeviceTypeCode(4), "CJAB"}});
    setLook(cjab(), GridStatus::DND, 0, "color-purple");
    cjab().EnableApplicationConnection();
    connectAndWait();
    // The report count before the sign-out; the reports handled after it must not change it.
    const std::size_t before = reportsTo(0);

    // Decided before the sign-out but not yet handled, and arriving after it.
    cjab().queuePageReport(CjabPresenceReport{"dnd", "busy"});
    // The sign-out falls between reports queued before it and reports queued after it. When the
    // loop runs, none of them lights the light or raises an alert.
    cjab().DisconnectFromServer();
    cjab().queuePageReport(CjabPresenceReport{"dnd", "busy"});
    cjab().queuePageReport(CjabConnectionErrorReport{"not-authorized"});
    loop->runPending();
    EXPECT_EQ(cjab().cjabCurrentStatus(), "Offline");
    EXPECT_EQ(reportsTo(0), before) << "no light was lit by a report of the signed-out session";
    EXPECT_TRUE(alerts.shown().empty());

    // After a new sign-in the same presence report is handled again and sets DoNotDisturb.
    connectAndWait();
    cjab().queuePageReport(CjabPresenceReport{"dnd", "busy"});
    loop->runPending();
    EXPECT_EQ(cjab().cjabCurrentStatus(), "DoNotDisturb");
}

TEST_F(CjabSignIn, TheQuitWaitsForThePageToSignOutWithinItsBound) {
    // The quit sign-out uses evaluateAndWait with the app's quit bound, rather than the callback
    // form.
    CjabConnectOperations(cjab()).disconnectFromServerAtQuit(ConnectionId::Cjab);
    ASSERT_EQ(page.waitedFor, std::vector<std::chrono::milliseconds>{CjabApp::kQuitSignOutBound});
    EXPECT_NE(page.scripts.back().find("DisconnectFromServer()"), std::string::npos);
    EXPECT_EQ(cjab().cjabCurrentStatus(), "Offline");
}

// A lost page takes its session with it, as a sign-out does: the status goes "Offline" and the
// light dark, and a presence still on its way is dropped. Only a signed-in connection is told the
// loss.
TEST_F(CjabSignIn, ALostPageShowsOfflineAndIsAConnectionErrorOnlyWhileSignedIn) {
    plugLights({{DeviceTypeCode(4), "CJAB"}});
    setLook(cjab(), GridStatus::DND, 0, "color-purple");
    cjab().EnableApplicationConnection();
    // Runs first while signed out, then while signed in. Each round first lights the light with a
    // DND report.
    for (const bool signedIn : {false, true}) {
        alerts.clear();
        cjab().queuePageReport(CjabPresenceReport{"dnd", "busy"});
        loop->runPending();
        ASSERT_EQ(cjab().cjabCurrentStatus(), "DoNotDisturb");
        ASSERT_TRUE(show(0).on);
        // The flag and buttons are set to the opposite of what the loss must leave, so the checks
        // show the loss changed them.
        manager->SetbCjabConnectedNow(signedIn);
        buttons.connect = !signedIn;
        buttons.cancel = signedIn;
        // A report queued before the page is lost is dropped: the status stays Offline and the
        // light dark.
        cjab().queuePageReport(CjabPresenceReport{"dnd", "busy"});
        cjab().PageLost();
        loop->runPending();
        // Only a signed-in connection gets the service-unavailable alert.
        EXPECT_EQ(alerts.messages(), signedIn ? std::vector<std::string>{"cjab-service-unavailable"}
                                              : std::vector<std::string>{})
            << signedIn;
        EXPECT_EQ(cjab().cjabCurrentStatus(), "Offline") << signedIn;
        EXPECT_EQ(cjab().cjabUserStatus(), "Offline") << signedIn;
        EXPECT_FALSE(cjab().bCjabStatusBusy()) << signedIn;
        EXPECT_FALSE(show(0).on) << signedIn;
        EXPECT_FALSE(manager->bCjabConnectedNow()) << signedIn;
        EXPECT_EQ(buttons.connect, true) << signedIn;
        EXPECT_EQ(buttons.cancel, false) << signedIn;
    }
}

TEST_F(CjabSignIn, ErrorsAlertInTurnAndKeepStatusAndLights) {
    plugLights({{DeviceTypeCode(4), "CJAB"}});
    setLook(cjab(), GridStatus::DND, 0, "color-purple");
    cjab().EnableApplicationConnection();
    cjab().queuePageReport(CjabPresenceReport{"dnd", "busy"});
    loop->runPending();
    ASSERT_EQ(cjab().cjabCurrentStatus(), "DoNotDisturb");
    const std::size_t reports = reportsTo(0);

    manager->SetbCjabConnectedNow(true);
    // Three errors queued in order, handled only when the loop runs. The checks expect the alerts
    // in order: one for service-unavailable, one for not-authorized, none for conflict.
    cjab().queuePageReport(CjabConnectionErrorReport{"service-unavailable"});
    cjab().queuePageReport(CjabConnectionErrorReport{"not-authorized"});
    cjab().queuePageReport(CjabConnectionErrorReport{"conflict"});
    EXPECT_TRUE(alerts.shown().empty());  // handled after the navigation decision returned
    loop->runPending();
    EXPECT_EQ(alerts.messages(),
              (std::vector<std::string>{"cjab-service-unavailable", "cjab-incorrect-notauthorized"}));
    EXPECT_FALSE(manager->bCjabConnectedNow());
    EXPECT_EQ(buttons.connect, true);
    EXPECT_EQ(buttons.cancel, false);
    // The errors change neither the status nor the reports sent to the light.
    EXPECT_EQ(cjab().cjabCurrentStatus(), "DoNotDisturb");
    EXPECT_EQ(reportsTo(0), reports);
}

TEST_F(CjabSignIn, PresenceTable) {
    plugLights({{DeviceTypeCode(4), "CJAB"}});
    cjab().EnableApplicationConnection();
    struct Case {
        const char* presence;
        std::optional<std::string> message;
        const char* status;  // expected current status afterwards
        bool busy;
    };
    // Each case follows from the one before it. An unknown presence word or a missing message
    // leaves the status and busy flag as they were, e.g. "xa" after "dnd" stays DoNotDisturb.
    const Case cases[] = {
        {"available", "lunch", "Online", false},
        {"away", "null", "Away", false},
        {"away", "on the phone", "OnCall", true},
        {"away", "in a meeting", "InMeeting", true},
        {"away", "gone fishing", "Away", false},
        {"dnd", "null", "DoNotDisturb", true},
        {"xa", "null", "DoNotDisturb", true},               // unknown word: no change
        {"chat", "null", "DoNotDisturb", true},             // likewise
        {"available", std::nullopt, "DoNotDisturb", true},  // no message: no change
        {"available", "null", "Online", false},
    };
    for (const auto& c : cases) {
        cjab().SetJabberPresence(c.presence, c.message);
        EXPECT_EQ(cjab().cjabCurrentStatus(), c.status) << c.presence;
        EXPECT_EQ(cjab().bCjabStatusBusy(), c.busy) << c.presence;
    }
    // Gives the Available row a colour, then moves from Away back to Available so that a report is
    // sent.
    setLook(cjab(), GridStatus::Available, 0, "color-green");
    cjab().SetJabberPresence("away", "null");
    cjab().SetJabberPresence("available", "null");
    const std::size_t reports = reportsTo(0);
    EXPECT_GT(reports, 0u);
    // A second "available" with another message leaves the status Online, and the light gets no
    // new report.
    cjab().SetJabberPresence("available", "back");  // a repeat sends nothing
    EXPECT_EQ(reportsTo(0), reports);
}

}  // namespace
