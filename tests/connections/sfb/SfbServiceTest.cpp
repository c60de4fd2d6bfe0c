/*
 * Tests the SFB connection's status mapping and SfbService's sign-in against SfbMockServer, which
 * runs in-process with simulated lights. SfbStatus feeds availability words straight into the
 * set's sfb object and checks the status, the busy flag and the light. SfbServiceTest builds a
 * KelsaHttp client that trusts and reaches the mock server, wires buttons, timers and a
 * reachability check into a new service, and stores sign-in values. Each test starts an attempt
 * with connectToServer and runs the main loop until the connection thread ends. TearDown destroys
 * the service and checks that no mock-server secret reached the debug log or system log.
 * SfbReconnectTest adds the connection monitor, driven by virtual time, to check which failures
 * stop automatic retries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "connections/ConnectionsWindowFixture.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionTimers.h"
#include "connections/sfb/SfbService.h"
#include "core/DebugLog.h"
#include "core/SignInWebData.h"
#include "core/VirtualClock.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/SfbMockServer.h"
#include "support/Eventually.h"
#include "support/HangGuard.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"
#include "support/ScopedProcessWide.h"
#include "support/TempFolder.h"

namespace {
using namespace std::chrono_literals;

// The Skype for Business connection without network: the server's words and its transitions.
class SfbStatus : public ConnectionsFixture {
protected:
    // Both calls are needed and in this order: the first stores the raw word, and SetSfbStatus
    // then derives the current status and the busy flag from it.
    void word(const std::string& w) {
        set->sfb().SetsfbUserStatus(w);
        set->sfb().SetSfbStatus();
    }
};

// The words are case-sensitive: "busy" in lower case counts as unknown.
TEST_F(SfbStatus, MapsTheServersWordsAndLeavesUnknownOnesAlone) {
    const struct {
        const char* word;
        const char* status;
        bool busy;
    } cases[] = {
        {"Online", "Online", false},
        {"IdleOnline", "Away", false},
        {"BeRightBack", "Away", false},
        {"Away", "Away", false},
        {"Busy", "Busy", true},
        {"IdleBusy", "Busy", true},
        {"OnCall", "OnCall", true},
        {"DoNotDisturb", "DoNotDisturb", true},
        {"Unknown", "DoNotDisturb", true},
        {"", "DoNotDisturb", true},
        {"busy", "DoNotDisturb", true},
        {"None", "Offline", false},
        {"Offline", "Offline", false},
    };
    // All cases run on one object, so state carries over. The three unknown words come right after
    // "DoNotDisturb", so their expected status and busy flag are the ones left by that case, not
    // values of their own.
    for (const auto& c : cases) {
        word(c.word);
        // Streaming the word names the failing case in the message.
        EXPECT_EQ(set->sfb().sfbCurrentStatus(), c.status) << c.word;
        EXPECT_EQ(set->sfb().bSfbStatusBusy(), c.busy) << c.word;
    }
}

TEST_F(SfbStatus, RefreshKeepsTheStatusSleepAndWakeShowItAgain) {
    // One simulated light; show(0) reads the first one.
    plugLights({{4, "SFB"}});
    // Busy is looked up as red on light 0, so a red component above zero proves the Busy look is
    // showing.
    setLook(set->sfb(), GridStatus::Busy, 0, "color-red");
    set->sfb().EnableApplicationConnection();
    word("Busy");
    ASSERT_GT(show(0).red, 0);
    // Snapshot of the reports sent to light 0, compared later to prove that nothing new was sent.
    const auto reports = reportsTo(0);

    // With true, the shown status stays Busy and only the busy flag and the raw user word drop, so
    // the light is not turned off.
    set->sfb().SetUserStatusOffline(true);  // a reconnect's disconnect
    EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Busy");
    EXPECT_FALSE(set->sfb().bSfbStatusBusy());
    EXPECT_EQ(set->sfb().sfbUserStatus(), "Offline");
    // Because the current status is still Busy, the repeated word changes no report, yet it sets
    // the busy flag again.
    word("Busy");  // the same availability again: no light update, the busy flag is back
    EXPECT_TRUE(set->sfb().bSfbStatusBusy());
    EXPECT_EQ(reportsTo(0), reports);

    // Sleep shows Offline and turns the light off. RestoreOnResume then brings back the Busy that
    // was kept before the sleep.
    set->sfb().OnSystemSleep();
    EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Offline");
    EXPECT_FALSE(show(0).on);
    set->sfb().RestoreOnResume();
    EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Busy");
    EXPECT_GT(show(0).red, 0);

    // With false, the current status itself becomes Offline and the light goes off.
    set->sfb().SetUserStatusOffline(false);  // the user's disconnect
    EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Offline");
    EXPECT_FALSE(show(0).on);
}

// Reads the whole current debug log file on each call, so callers that count lines see everything
// written so far, including earlier tests' lines when the log is shared.
std::string debugLogText() {
    std::ifstream in(sharedDebugLog().logFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The service signing in against the mock server, in-process with simulated lights.
// Counts the clears of the sign-in window's web data.
class CountingSignInWebData final : public SignInWebData {
public:
    // Counts the calls instead of clearing anything. The first sign-in test expects exactly one
    // per attempt.
    void clearSignInWebData() override { ++clears; }
    std::atomic<int> clears{0};
};

// Each test gets a fresh mock server, HTTP client, timers and service. The sign-in values match
// the mock's account.
class SfbServiceTest : public ConnectionsWindowFixture {
protected:
    void SetUp() override {
        // The mock's https side must be listening. Otherwise the error it reports is printed and
        // the test stops.
        ASSERT_TRUE(server.https.started()) << server.https.error();
        WebServicesConfig config;
        // The mock's CA file and its connect-to mapping let the client reach the mock's host names
        // over TLS.
        config.http.caFile = server.https.caFile();
        config.http.connectTo = server.connectTo();
        // Only a stop ends a held request: no time-out comes first, however slow the machine.
        config.http.defaultTimeout = 10 * kPatience;
        // The event channel's own limit is as long as the default, so a held events request also
        // ends only on a stop.
        config.eventChannelTimeout = 10 * kPatience;
        config.identityHost = SfbMockServer::kIdentityHost;
        // The client runs its pauses on httpClock, which is separate from the main loop's time
        // that the monitor tests advance.
        http = std::make_unique<KelsaHttp>(config, httpClock);
        // The requests report Connect/Cancel states into buttons. The no-network test reads them
        // after an attempt.
        requests.setButtons(&buttons);
        // The mock answers on 127.0.0.1 whatever the machine's own network.
        timers.setReachabilityCheck([this] { return std::optional<bool>(network.load()); });
        // Counts nameplate refreshes. One test replaces this updater with one that also records
        // the thread.
        timers.setNamePlateTextUpdater([this] { ++nameplateRefreshes; });
        service = SfbService::create(
            {set->sfb(), *manager, requests, *loop, alerts, KeyAsText, *http, timers, *settings});
        // onInitializeVariables runs once right after create, before any sign-in values are
        // stored. restartService keeps the same order.
        service->onInitializeVariables();
        // The mock's own password, so the default attempts succeed. The password-counting helper
        // looks for this password's encoded form.
        manager->SetSfbSignInValues("ann@corp.test", SfbMockServer::kPassword);
        // With no event batches queued, an attempt ends by itself after signing in, unless a test
        // holds the events path.
        server.setEventBatches({});
    }
    void TearDown() override {
        // The service is destroyed first, so its attempt is joined. Only after that are its last
        // posts run and the logs read.
        service.reset();
        loop->runPending();
        const std::string log = debugLogText();
        // Each secret of the mock is checked against the whole debug log and against every system
        // log line.
        for (const std::string& secret : SfbMockServer::secrets()) {
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
            for (const auto& line : systemLog->lines())
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // Runs the main loop until done is true or kPatience passes. A false result means a timeout,
    // so tests assert on it.
    bool waitUntil(const std::function<bool()>& done) { return loop->runUntil(done, kPatience); }
    // An attempt counts as ended once the Sfb connection thread no longer runs.
    bool attemptEnded() { return !service->isConnectionThreadRunning(ConnectionId::Sfb); }
    // The https discovery fails; the plain-http one names the server at origin, which keeps the
    // whole sign-in (challenge, token service, UCWA) to itself.
    void nameServerOverPlainHttp(const std::string& origin) {
        // A 200 with plain text is no discovery document, so the https discovery fails and the
        // plain-http answer is used.
        server.https.reply("GET", "/", {200, {}, "not a discovery document", "text/plain"});
        // The plain-http document names both the user resource and the OAuth endpoint at origin.
        server.plain.reply("GET", "/",
                           SfbMockServer::xml("<Link token=\"User\" href=\"" + origin +
                                              SfbMockServer::kUserPath + "\"/><Link token=\"OAuth\" href=\"" +
                                              origin + SfbMockServer::kOAuthPath + "\"/>"));
        // The first request without an authorization header gets a 401 whose challenge names the
        // token endpoint at origin. A request with the header gets the link to the applications
        // path at origin.
        server.https.on(
            "GET", SfbMockServer::kOAuthPath, [origin](const MockRequest& request, MockResponse& out) {
                if (!request.header("authorization")) {
                    out.status = 401;
                    out.headers = {
                        {"WWW-Authenticate",
                         "MsRtcOAuth href=\"" + origin + "/WebTicket/oauthtoken\",grant_type=\"password\""}};
                    out.body = "challenge";
                    return;
                }
                out.contentType = "application/xml";
                out.body = "<AutodiscoverResponse><User><Link token=\"Ucwa\" href=\"" + origin +
                           SfbMockServer::kApplicationsPath + "\"/></User></AutodiscoverResponse>";
            });
    }
    // Requests that carried the password (as the token form sends it).
    std::size_t passwordsSent() const {
        // Counts over every https request the server has seen since it started, so callers compare
        // before and after one attempt.
        std::size_t n = 0;
        for (const auto& request : server.https.requests())
            if (request.body.find("p%26%3D%2B%25w") != std::string::npos) ++n;
        return n;
    }
    // Clears the alerts and runs one attempt to its end; true when it sent the password.
    bool attemptSentThePassword(bool automatic) {
        // Alerts are cleared first, so callers compare only this attempt's messages.
        alerts.clear();
        const std::size_t before = passwordsSent();
        service->setAutomaticConnection(ConnectionId::Sfb, automatic);
        service->connectToServer(ConnectionId::Sfb);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(waitUntil([&] { return attemptEnded(); }));
        // Posts left by the ended attempt, such as alerts, are run before the count is taken.
        loop->runPending();
        return passwordsSent() > before;
    }

    // The recording system log is installed process-wide for the fixture's lifetime. TearDown
    // scans its lines for secrets.
    std::shared_ptr<RecordingSystemLog> systemLog = std::make_shared<RecordingSystemLog>();
    ScopedProcessWide<SystemLog> installedLog{systemLog};
    // Installed process-wide so the service's clear of the sign-in web data reaches this counter.
    std::shared_ptr<CountingSignInWebData> webData = std::make_shared<CountingSignInWebData>();
    ScopedProcessWide<SignInWebData> installedWebData{webData};
    SfbMockServer server;
    // The event channel's pauses; not the main loop's clock, which only the test moves.
    std::shared_ptr<VirtualClock> httpClock = std::make_shared<VirtualClock>();
    // Made in SetUp rather than here, because its config needs the started server's CA file and
    // address.
    std::unique_ptr<KelsaHttp> http;
    RecordingButtons buttons;
    // The timers are built from the fixture's loop, manager, set and selection. SetUp gives them
    // the reachability check and the nameplate updater.
    ConnectionTimers timers{*loop, *manager, *set, selection};
    // The reachability check returns this value. Setting it to false makes an attempt see no
    // network.
    std::atomic<bool> network{true};
    int nameplateRefreshes = 0;
    // Kept as shared_ptr; one test checks through a weak_ptr that a reset really destroys it.
    std::shared_ptr<SfbService> service;
};

TEST_F(SfbServiceTest, SignsInShowsThePresenceAndFollowsTheEvents) {
    plugLights({{4, "SFB"}});
    setLook(set->sfb(), GridStatus::OnCall, 0, "color-red");
    setLook(set->sfb(), GridStatus::Away, 0, "color-yellow");
    set->sfb().EnableApplicationConnection();
    // Holding the events request keeps the attempt signed in. waitForHeld confirms the request
    // reached that point.
    server.https.hold(SfbMockServer::kEventsPath);
    service->connectToServer(ConnectionId::Sfb);

    ASSERT_TRUE(server.https.waitForHeld(kPatience));
    // The presence the mock serves at sign-in maps to OnCall, which the red look shows.
    ASSERT_TRUE(waitUntil([&] { return set->sfb().sfbCurrentStatus() == "OnCall"; }));
    EXPECT_TRUE(manager->bSfbConnectedNow());
    EXPECT_GT(show(0).red, 0);
    EXPECT_EQ(service->sfbFullUserName(), "Ann Example");
    // Every events request must carry the mock's access token as a bearer token.
    for (const auto& request : server.https.requestsTo(SfbMockServer::kEventsPath))
        EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + SfbMockServer::kAccessToken);

    // A Connect during the attempt is ignored.
    service->connectToServer(ConnectionId::Sfb);
    // Still one discovery request, so the second Connect started nothing new.
    EXPECT_EQ(server.https.requestsTo("/").size(), 1u);

    // The released events request returns one presence update. The service then reads BeRightBack,
    // which maps to Away.
    server.setPresence("{\"availability\":\"BeRightBack\"}");
    server.setEventBatches({presenceBatch({"updated"}, 2)});
    server.https.release();
    ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
    EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Away");  // "ApplicationNotFound" keeps it
    // A green component tells the yellow Away look from the red OnCall look.
    EXPECT_GT(show(0).green, 0);
    EXPECT_FALSE(manager->bSfbConnectedNow());
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(webData->clears, 1) << "the attempt clears the sign-in window's web data once";
}

TEST_F(SfbServiceTest, CancelEndsAHeldAttemptWithoutAnAlert) {
    // Holds the attempt at discovery, at the token service and at the event channel in turn.
    for (const char* path : {"/", "/webticket/oauthtoken", SfbMockServer::kEventsPath}) {
        server.https.hold(path);
        // A manual attempt shows its failures as alerts, so an empty alert list proves that the
        // cancel itself shows none.
        service->setAutomaticConnection(ConnectionId::Sfb, false);
        service->connectToServer(ConnectionId::Sfb);
        ASSERT_TRUE(server.https.waitForHeld(kPatience)) << path;
        service->disconnectFromServer(ConnectionId::Sfb);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); })) << path;
        EXPECT_TRUE(service->eventChannelLoopWasQuit());
        EXPECT_TRUE(alerts.shown().empty()) << path;
        EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Offline");
        // The held request is released, and its leftovers are run, before the next path is held.
        server.https.release();
        loop->runPending();
    }
}

TEST_F(SfbServiceTest, QuitJoinsARunningAttempt) {
    // Holds the discovery request, so the attempt is still running when the service is destroyed.
    server.https.hold("/");
    service->connectToServer(ConnectionId::Sfb);
    ASSERT_TRUE(server.https.waitForHeld(kPatience));
    // The weak_ptr shows whether the reset really destroyed the service or something kept it
    // alive.
    const std::weak_ptr<SfbService> weak = service;
    // The reset joins the attempt: it returns only when the quit has ended the held request.
    {
        const HangGuard guard("the quit ends the held request and joins the attempt");
        service.reset();
    }
    EXPECT_TRUE(weak.expired()) << "the web-services client must not keep the service alive";
    EXPECT_TRUE(alerts.shown().empty());
}

// An alert waits for the main thread, as the application's does; a quit while the main loop no
// longer runs must still join the attempt (a wrong password's alert is on its way).
TEST_F(SfbServiceTest, QuitJoinsAnAttemptWhoseAlertWaitsForTheMainThread) {
    // These alerts wait for the main loop, which is not run while the reset below joins the
    // attempt.
    RecordingAlerts mainThreadAlerts(loop.get());
    // The fixture's service is destroyed before a new one is created with the main-thread alerts.
    service.reset();
    service = SfbService::create(
        {set->sfb(), *manager, requests, *loop, mainThreadAlerts, KeyAsText, *http, timers, *settings});
    // The wrong password makes the token service refuse, so an alert is on its way when the quit
    // comes.
    manager->SetSfbSignInValues("ann@corp.test", "wrong");
    service->setAutomaticConnection(ConnectionId::Sfb, false);
    service->connectToServer(ConnectionId::Sfb);
    // Waits until the token request has gone out, so the attempt is already past discovery.
    ASSERT_TRUE(Eventually([&] { return !server.https.requestsTo("/webticket/oauthtoken").empty(); }));
    // Most often the token reply reaches the alert meanwhile; either way the reset must join.
    std::this_thread::sleep_for(200ms);
    {
        const HangGuard guard("the quit joins an attempt whose alert waits for the main thread");
        service.reset();
    }
    // Anything the stopped attempt posted is run now; it must show no alert.
    loop->runPending();
    EXPECT_TRUE(mainThreadAlerts.shown().empty()) << "a stopped attempt shows nothing more";
}

TEST_F(SfbServiceTest, AReportedNameRefreshesTheNameplateOnTheMainThreadOnlyInModeZero) {
    // No name is known before any sign-in.
    EXPECT_EQ(service->sfbFullUserName(), std::nullopt);
    const struct {
        std::optional<std::string> mode;
        int refreshes;
    } cases[] = {{"0", 1}, {"", 1}, {"1", 0}, {"2", 0}, {std::nullopt, 0}};
    std::thread::id refreshedOn;
    // Records the thread of each refresh, so the check below proves it ran on the test's own
    // thread, the one running the main loop.
    timers.setNamePlateTextUpdater([&] {
        ++nameplateRefreshes;
        refreshedOn = std::this_thread::get_id();
    });
    for (const auto& c : cases) {
        const std::string what = "mode " + c.mode.value_or("(none)");
        // std::nullopt stores no value for the mode.
        settings->store(PlainKey::NameplateMode, c.mode);
        // The counter and thread are reset, so each case counts only its own sign-in.
        nameplateRefreshes = 0;
        refreshedOn = {};
        service->connectToServer(ConnectionId::Sfb);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); })) << what;
        loop->runPending();
        EXPECT_EQ(service->sfbFullUserName(), "Ann Example") << what;
        EXPECT_EQ(nameplateRefreshes, c.refreshes) << what;
        if (c.refreshes) {
            EXPECT_EQ(refreshedOn, std::this_thread::get_id()) << what;
        }
    }
}

TEST_F(SfbServiceTest, WithoutANetworkTheAttemptEndsBeforeAnyRequest) {
    // The reachability check now reports no network.
    network = false;
    const std::string line = "Unable to connect to lync server.";
    // Counts every occurrence of the line in the current debug log. Searching from at + 1 finds
    // each one in turn.
    const auto lines = [&line] {
        const std::string log = debugLogText();
        int n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    // The count taken before the loop leaves out earlier tests' lines in the shared log.
    const int before = lines();
    for (const bool automatic : {false, true}) {
        alerts.clear();
        service->setAutomaticConnection(ConnectionId::Sfb, automatic);
        service->connectToServer(ConnectionId::Sfb);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); })) << automatic;
        loop->runPending();
        // A manual attempt shows the unavailable alert; an automatic one shows nothing.
        EXPECT_EQ(alerts.messages(), automatic ? std::vector<std::string>{}
                                               : std::vector<std::string>{"sfb-service-unavailable"});
        // After the failure, Connect is enabled again and Cancel is disabled, in both modes.
        EXPECT_EQ(buttons.connect, true) << automatic;
        EXPECT_EQ(buttons.cancel, false) << automatic;
        EXPECT_FALSE(manager->bSfbConnectedNow());
    }
    // One line per attempt: two attempts give two lines.
    EXPECT_EQ(lines() - before, 2) << "the line is written whether or not the alert shows";
    // The attempt ended before any request to either side of the mock.
    EXPECT_TRUE(server.https.requests().empty());
    EXPECT_TRUE(server.plain.requests().empty());
}

TEST_F(SfbServiceTest, FailuresShowTheirAlertsOnlyWhenConnectingByHand) {
    const struct {
        const char* what;
        std::string user, password;
        bool automatic;
        std::vector<std::string> alerts;
    } cases[] = {
        {"no @ in the name", "ann", "pw", false, {"sfb-incorrect-servicefailed"}},
        {"empty password", "ann@corp.test", "", false, {"sfb-incorrect-login"}},
        {"wrong password",
         "ann@corp.test",
         "wrong",
         false,
         {"sfb-invalid-login", "sfb-incorrect-login-dialog", "sfb-incorrect-login-dialog"}},
        // Nothing else would show it: the refusal itself is told.
        {"wrong password, automatic", "ann@corp.test", "wrong", true, {"sfb-invalid-login"}},
    };
    for (const auto& c : cases) {
        alerts.clear();
        // Each case sets its own values, so no case depends on the one before.
        manager->SetSfbSignInValues(c.user, c.password);
        service->setAutomaticConnection(ConnectionId::Sfb, c.automatic);
        service->connectToServer(ConnectionId::Sfb);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); })) << c.what;
        EXPECT_EQ(alerts.messages(), c.alerts) << c.what;
    }
}

TEST_F(SfbServiceTest, EndlessAutodiscoveryRedirectsEndTheAttempt) {
    // The redirect names a host that the connect-to mapping sends back to the same mock path, so
    // every redirect is followed to "/" again.
    server.https.reply(
        "GET", "/",
        SfbMockServer::xml("<Link token=\"Redirect\" href=\"https://lyncdiscover.corp.test/\"/>"));
    service->connectToServer(ConnectionId::Sfb);
    ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
    // One first request plus one per allowed redirect. For example, a limit of 4 gives 5 requests
    // before the attempt gives up.
    EXPECT_EQ(server.https.requestsTo("/").size(), 1u + SfbService::kMaxAutodiscoveryRedirects);
    EXPECT_EQ(alerts.messages(),
              (std::vector<std::string>{"sfb-incorrect-servicefailed", "sfb-incorrect-login-dialog"}));
}

// The https discovery fails and a plain-http answer points at a server outside the sign-in domain:
// an automatic attempt refuses it, logs why and tells the user once that Connect will ask; a
// sign-in by hand asks once, says a no cancelled it, and remembers a yes, after which automatic
// attempts use that server too.
TEST_F(SfbServiceTest, APlainHttpAnswerOutsideTheDomainGetsThePasswordOnlyOnceConfirmed) {
    // Discovery over plain http names evil.test, a host outside the sign-in domain.
    nameServerOverPlainHttp("https://evil.test");
    const std::vector<std::string> question{"sfb-confirm-password-host evil.test"};
    const struct {
        const char* what;
        bool automatic, yes;
        std::vector<std::string> alerts;
        bool signedIn;
    } cases[] = {
        {"automatic", true, false, {"sfb-password-host-unconfirmed evil.test"}, false},
        {"automatic again: told once", true, false, {}, false},
        {"by hand, declined",
         false,
         false,
         {"sfb-confirm-password-host evil.test", "sfb-password-host-declined evil.test"},
         false},
        {"by hand, confirmed", false, true, question, true},
        {"automatic after a yes", true, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the answer that the recorded alerts give to each confirmation question in this
        // case.
        alerts.answerQuestions(c.yes);
        // The count of sessions before the attempt, since the server's requests accumulate across
        // cases.
        const std::size_t sessionsBefore = server.https.requestsTo(SfbMockServer::kApplicationsPath).size();
        EXPECT_EQ(attemptSentThePassword(c.automatic), c.signedIn);
        EXPECT_EQ(alerts.messages(), c.alerts);
        // A new applications request appears only when the password was sent.
        EXPECT_EQ(server.https.requestsTo(SfbMockServer::kApplicationsPath).size() > sessionsBefore,
                  c.signedIn);
    }
    // Only the confirmed host is remembered.
    EXPECT_EQ(settings->read(PlainKey::SfbConfirmedSecretHosts), "evil.test");
    const auto lines = systemLog->lines();
    // Looks for the automatic refusal's reason among the system log lines.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("refused: evil.test was named by an answer over plain http") != std::string::npos &&
               line.find("automatic") != std::string::npos;
    }));
}

// Hosts are asked about and remembered in their ASCII form. What the list already holds keeps
// working, except a name in another script: the question showed it as a look-alike of a familiar
// name, so it is asked about again, in its ASCII form.
TEST_F(SfbServiceTest, ConfirmedHostsAreRememberedInTheirAsciiForm) {
    // The host's first letter is not ASCII.
    const std::string lookAlike = "\u0435vil.test";  // a Cyrillic e
    nameServerOverPlainHttp("https://" + lookAlike);
    // The stored list already holds a plain host and the look-alike in its Unicode form, separated
    // by a space.
    settings->store(PlainKey::SfbConfirmedSecretHosts, "other.test " + lookAlike);
    // The ASCII form under which the look-alike is asked about and remembered.
    const std::string host = SfbMockServer::kLookAlikeHost;
    const struct {
        const char* what;
        bool automatic;
        std::vector<std::string> alerts;
        bool signedIn;
    } cases[] = {
        {"automatic, with the name the list held", true, {"sfb-password-host-unconfirmed " + host}, false},
        {"by hand", false, {"sfb-confirm-password-host " + host}, true},
        {"automatic", true, {}, true},
    };
    // Every question in these cases is answered yes.
    alerts.answerQuestions(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(attemptSentThePassword(c.automatic), c.signedIn);
        EXPECT_EQ(alerts.messages(), c.alerts);
    }
    // The old entries stay as they were, and the ASCII form is appended after a space.
    EXPECT_EQ(settings->read(PlainKey::SfbConfirmedSecretHosts), "other.test " + lookAlike + " " + host);
    // Every request that carried the password went to the ASCII host.
    for (const auto& request : server.https.requests())
        if (request.body.find("p%26%3D%2B%25w") != std::string::npos) {
            EXPECT_EQ(request.header("host"), host);
        }

    // An entry of the earlier list, as it was stored, still lets the automatic sign-in through.
    settings->store(PlainKey::SfbConfirmedSecretHosts, "evil.test");
    nameServerOverPlainHttp("https://evil.test");
    EXPECT_TRUE(attemptSentThePassword(true));
    EXPECT_TRUE(alerts.messages().empty());
}

TEST_F(SfbServiceTest, SignsInWithAWebTicketForManagedAndFederatedDomains) {
    plugLights({{4, "SFB"}});
    setLook(set->sfb(), GridStatus::OnCall, 0, "color-red");
    set->sfb().EnableApplicationConnection();
    const struct {
        bool federated;
        std::string ucwaHost;
        std::size_t tickets;
    } cases[] = {{false, "webpool.corp.test", 1},
                 {true, "webpool.corp.test", 1},
                 {false, "ucwa.corp.test", 2},
                 // Named in another domain by the pool's answer, which vouches for it.
                 {false, "ucwa.fabrikam.test", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ucwaHost + (c.federated ? " federated" : " managed"));
        // The status is cleared first, so the OnCall look must come from this case's sign-in.
        set->sfb().SetUserStatusOffline(false);
        ASSERT_FALSE(show(0).on);
        // Switches the mock to web-ticket sign-in, federated or managed, with the given
        // applications host.
        server.useWebTickets(c.federated, c.ucwaHost);
        server.setEventBatches({});
        // Counts before the attempt, since requests accumulate across cases.
        const auto ticketsBefore = server.https.requestsTo(SfbMockServer::kBearerPath).size();
        const auto eventsBefore = server.https.requestsTo(SfbMockServer::kEventsPath).size();
        service->connectToServer(ConnectionId::Sfb);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
        EXPECT_EQ(set->sfb().sfbCurrentStatus(), "OnCall");
        EXPECT_GT(show(0).red, 0);
        EXPECT_TRUE(alerts.shown().empty());
        // UCWA on another host than the pool's user resource asks for a ticket of its own.
        EXPECT_EQ(server.https.requestsTo(SfbMockServer::kBearerPath).size() - ticketsBefore, c.tickets);
        const auto events = server.https.requestsTo(SfbMockServer::kEventsPath);
        ASSERT_GT(events.size(), eventsBefore);
        for (const auto& request :
             {events.back(), server.https.requestsTo(SfbMockServer::kApplicationsPath).back()}) {
            EXPECT_EQ(request.header("host"), c.ucwaHost);
            EXPECT_EQ(request.header("x-ms-webticket"), std::string(SfbMockServer::kOpaqueTicket));
            EXPECT_FALSE(request.header("authorization"));
        }
    }
}

// The reconnect monitor of the Connections window, with the user's request to connect standing.
class SfbReconnectTest : public SfbServiceTest {
protected:
    void SetUp() override {
        SfbServiceTest::SetUp();
        // The timers now start attempts through this service.
        timers.setOperations(service);
        // "Yes" marks the user's request to connect as standing, so the monitor keeps trying.
        manager->SetTriedLastTime(ConnectionId::Sfb, "Yes");
        timers.starttimerMonitorSfbServerConnection();
    }
    // A new service, as after a restart of the program.
    void restartService() {
        service.reset();
        service = SfbService::create(
            {set->sfb(), *manager, requests, *loop, alerts, KeyAsText, *http, timers, *settings});
        service->onInitializeVariables();
        timers.setOperations(service);
    }
    // Sets the mode and runs one attempt to its end.
    void connect(bool automatic) {
        service->setAutomaticConnection(ConnectionId::Sfb, automatic);
        service->connectToServer(ConnectionId::Sfb);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
    }
    // A minute of virtual time; each attempt the monitor starts runs to its end.
    void aMinutePasses() {
        // Six monitor periods, each long enough for the monitor to fire and for the refresh pause
        // to pass. Each attempt started is waited out.
        for (int tick = 0; tick < 6; ++tick) {
            loop->advance(ConnectionTimers::kMonitorInterval + SfbService::kRefreshPause);
            ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
        }
        loop->runPending();
    }
    std::size_t sent(const char* path) { return server.https.requestsTo(path).size(); }
    // Counts requests to both the https and the plain-http side.
    std::size_t allRequests() const {
        return server.https.requests().size() + server.plain.requests().size();
    }

    // The lines these tests look for come from this test's own run, never from an earlier one.
    TempFolder logFolder;
    ScopedProcessWide<DebugLog> ownLog{std::make_shared<DebugLog>(logFolder.path())};
};

TEST_F(SfbReconnectTest, ARefusedPasswordIsTriedOnlyWhenTheUserAsks) {
    const std::vector<std::string> byHand{"sfb-invalid-login", "sfb-incorrect-login-dialog",
                                          "sfb-incorrect-login-dialog"};
    const std::vector<std::string> toldOnce{"sfb-invalid-login"};
    const struct {
        const char* what;
        int webTickets;  // 0: the password grant, 1: managed, 2: federated
        const char* refusedAt;
        bool automatic;
        std::vector<std::string> alerts;
    } cases[] = {
        {"password grant, by hand", 0, "/webticket/oauthtoken", false, byHand},
        {"password grant, at start-up", 0, "/webticket/oauthtoken", true, toldOnce},
        {"managed web ticket, at start-up", 1, "/RST2.srf", true, toldOnce},
        {"federated web ticket, by hand",
         2,
         SfbMockServer::kStsPath,
         false,
         {"sfb-incorrect-login-dialog", "sfb-incorrect-login-dialog"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mock's web-ticket mode is never switched back, so the password-grant cases must come
        // first.
        if (c.webTickets > 0) server.useWebTickets(c.webTickets == 2);
        // Each case starts on a fresh service, as after a program restart.
        restartService();
        alerts.clear();
        manager->SetSfbSignInValues("ann@corp.test", "wrong");
        const std::size_t before = sent(c.refusedAt);
        connect(c.automatic);
        // The refused password reached its endpoint exactly once.
        EXPECT_EQ(sent(c.refusedAt), before + 1);
        loop->runPending();
        EXPECT_EQ(alerts.messages(), c.alerts);

        // No automatic attempt sends the refused password again, and no new alert shows.
        aMinutePasses();
        EXPECT_EQ(sent(c.refusedAt), before + 1) << "the monitor tried the refused password again";
        EXPECT_EQ(alerts.messages(), c.alerts) << "a refusal is told once";
        // The monitor still runs and the standing request stays "Yes": only the refused password
        // is held back.
        EXPECT_TRUE(timers.isMonitorRunning(ConnectionId::Sfb));
        EXPECT_EQ(manager->triedLastTime(ConnectionId::Sfb), "Yes");

        // Connect by hand tries once more, and again only once.
        connect(false);
        // The Connect by hand sent the password once, and the minute after it adds nothing.
        aMinutePasses();
        EXPECT_EQ(sent(c.refusedAt), before + 2);
    }
    // One stop line is expected for each kind of refusal: password grant, managed and federated.
    EXPECT_NE(debugLogText().find("SfbApp automatic sign-in stopped: the token service refused the user name "
                                  "or password (invalid_grant)"),
              std::string::npos);
    EXPECT_NE(debugLogText().find("SfbApp automatic sign-in stopped: the identity platform refused"),
              std::string::npos);
    EXPECT_NE(debugLogText().find("SfbApp automatic sign-in stopped: the domain's token service refused"),
              std::string::npos);
}

// A no to the password question stops the automatic attempts as a refused password does, until
// the user presses Connect or changes the sign-in values. An automatic attempt that meets the
// server before any attempt by hand still tells once that Connect will ask.
TEST_F(SfbReconnectTest, ADeclinedServerIsNotTriedOnItsOwn) {
    nameServerOverPlainHttp("https://evil.test");
    const std::string question = "sfb-confirm-password-host evil.test";
    const std::string declined = "sfb-password-host-declined evil.test";
    // Every question is answered no.
    alerts.answerQuestions(false);
    // After a decline by hand, a monitored minute must send no request and add no alert.
    auto declineByHand = [&] {
        alerts.clear();
        connect(false);
        loop->runPending();
        const std::size_t before = allRequests();
        aMinutePasses();
        EXPECT_EQ(alerts.messages(), (std::vector<std::string>{question, declined})) << "one alert in all";
        EXPECT_EQ(allRequests(), before) << "an automatic attempt followed the no";
    };

    const std::vector<std::string> unconfirmed{"sfb-password-host-unconfirmed evil.test"};

    // An automatic attempt at start-up meets the server first and tells once that Connect will
    // ask.
    connect(true);
    aMinutePasses();
    EXPECT_EQ(alerts.messages(), unconfirmed) << "at start-up";

    // A fresh service, so the decline by hand happens on a service that has not met the server
    // yet.
    restartService();
    {
        SCOPED_TRACE("declined by hand");
        declineByHand();
    }
    {
        SCOPED_TRACE("new sign-in values");
        alerts.clear();
        // New sign-in values resume the automatic attempts. They meet the unconfirmed server again
        // and tell it once.
        manager->SetSfbSignInValues("ann@corp.test", "another password");
        const std::size_t before = allRequests();
        aMinutePasses();
        EXPECT_GT(allRequests(), before) << "the monitor did not try the new values";
        EXPECT_EQ(alerts.messages(), unconfirmed);
    }
    // The right password is restored before the second decline.
    manager->SetSfbSignInValues("ann@corp.test", SfbMockServer::kPassword);
    {
        SCOPED_TRACE("declined by hand again");
        declineByHand();
    }
    {
        SCOPED_TRACE("Connect pressed, confirmed");
        // After a yes, only the question shows and a session is made.
        alerts.answerQuestions(true);
        alerts.clear();
        const std::size_t sessions = sent(SfbMockServer::kApplicationsPath);
        connect(false);
        loop->runPending();
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{question});
        EXPECT_GT(sent(SfbMockServer::kApplicationsPath), sessions);
    }
}

TEST_F(SfbReconnectTest, NewSignInValuesAreTriedByTheMonitor) {
    // The wrong password is refused once. The minute after it adds no token request.
    manager->SetSfbSignInValues("ann@corp.test", "wrong");
    connect(false);
    aMinutePasses();
    ASSERT_EQ(sent("/webticket/oauthtoken"), 1u);

    // Holding the events request keeps the new sign-in connected long enough to observe it.
    server.https.hold(SfbMockServer::kEventsPath);
    manager->SetSfbSignInValues("ann@corp.test", SfbMockServer::kPassword);
    // One monitor period is enough for the changed values to be tried.
    loop->advance(ConnectionTimers::kMonitorInterval + SfbService::kRefreshPause);
    ASSERT_TRUE(server.https.waitForHeld(kPatience));
    EXPECT_EQ(sent("/webticket/oauthtoken"), 2u);
    EXPECT_TRUE(waitUntil([&] { return manager->bSfbConnectedNow(); }));
    EXPECT_NE(debugLogText().find("SfbApp automatic sign-in resumes: the sign-in values changed."),
              std::string::npos);
    // Releasing the events request lets the attempt end before TearDown.
    server.https.release();
    ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
}

TEST_F(SfbReconnectTest, AServerErrorOfTheTokenServiceIsStillRetried) {
    // Every token request gets a 503.
    server.https.reply("POST", "/webticket/oauthtoken", {503, {}, "busy", "text/plain"});
    connect(false);
    EXPECT_EQ(sent("/webticket/oauthtoken"), 1u);
    aMinutePasses();
    // One manual try plus one per monitor period: 1 + 6 = 7. A server error does not stop the
    // automatic attempts.
    EXPECT_EQ(sent("/webticket/oauthtoken"), 7u);
    EXPECT_EQ(debugLogText().find("SfbApp automatic sign-in stopped"), std::string::npos);
}

// A next link that is not a path on the channel's server cannot be followed: it ends the event
// loop, however often the server sends it again, and nothing reaches the host it names. The
// monitor then signs in again and the presence it reads reaches the light.
TEST_F(SfbReconnectTest, AnEventLinkThatCannotBeFollowedEndsTheLoopUntilTheMonitorSignsInAgain) {
    plugLights({{4, "SFB"}});
    setLook(set->sfb(), GridStatus::OnCall, 0, "color-red");
    setLook(set->sfb(), GridStatus::Away, 0, "color-yellow");
    set->sfb().EnableApplicationConnection();
    // The target of the first events request; every later events request must still be this one.
    const std::string firstEvents = std::string(SfbMockServer::kEventsPath) + "?ack=1";
    const struct {
        const char* what;
        std::string link;
    } cases[] = {
        {"an absolute URL on the same host",
         std::string("https://webpool.corp.test") + SfbMockServer::kEventsPath + "?ack=2"},
        {"an absolute URL on another host", "https://evil.test/x"},
        {"a host after two slashes", "//evil.test/x"},
        {"a host after a slash and a backslash", "/\\evil.test/x"},
        {"a host after user information", "@evil.test/x"},
    };
    // A loop that follows nothing asks again at once; this many asks tell it will not end.
    constexpr std::size_t kEndless = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The status is cleared and the presence set to busy on the phone, which maps to OnCall.
        set->sfb().SetUserStatusOffline(false);
        server.setPresence(R"({"availability":"Busy","activity":"on-the-phone"})");
        // Until its next link is followed, the server sends the same batch again.
        server.https.reply("GET", SfbMockServer::kEventsPath,
                           {200,
                            {},
                            R"({"_links":{"next":{"href":)" + nlohmann::json(c.link).dump() +
                                R"(}},"sender":[{"rel":"me","events":[{"link":{"rel":"presence"},)"
                                R"("type":"updated"}]}]})",
                            "application/json"});
        // The request count before this case, so only this case's requests are examined below.
        const std::size_t before = server.https.requests().size();
        const std::size_t eventsBefore = sent(SfbMockServer::kEventsPath);
        auto asked = [&] { return sent(SfbMockServer::kEventsPath) - eventsBefore; };
        service->setAutomaticConnection(ConnectionId::Sfb, false);
        service->connectToServer(ConnectionId::Sfb);
        // Waits for the end or for more than kEndless asks, so a loop that never ends fails
        // instead of hanging.
        ASSERT_TRUE(waitUntil([&] { return attemptEnded() || asked() > kEndless; }));
        ASSERT_TRUE(attemptEnded()) << "the event loop asks " << firstEvents << " again and again";
        // One ask: the unfollowable link ended the loop at once.
        EXPECT_EQ(asked(), 1u);
        EXPECT_TRUE(http->bEventChannelLoopWasQuit());
        EXPECT_FALSE(manager->bSfbConnectedNow());
        // The presence read before the loop ended still shows OnCall.
        EXPECT_EQ(set->sfb().sfbCurrentStatus(), "OnCall");

        // The way back.
        server.setPresence(R"({"availability":"Away"})");
        // The next sign-in gets no event batches, so it reads the presence and ends.
        server.setEventBatches({});
        const std::size_t presenceReads = sent(SfbMockServer::kPresencePath);
        const std::size_t sessions = sent(SfbMockServer::kApplicationsPath);
        // One monitor period starts the next attempt.
        loop->advance(ConnectionTimers::kMonitorInterval + SfbService::kRefreshPause);
        ASSERT_TRUE(waitUntil([&] { return attemptEnded(); }));
        EXPECT_EQ(sent(SfbMockServer::kApplicationsPath), sessions + 2) << "no new sign-in";
        // Exactly one presence read, whose Away reaches the light.
        EXPECT_EQ(sent(SfbMockServer::kPresencePath), presenceReads + 1);
        EXPECT_EQ(set->sfb().sfbCurrentStatus(), "Away");
        EXPECT_GT(show(0).green, 0);

        const auto requests = server.https.requests();
        // None of this case's requests went to evil.test, by host header or by target, and every
        // events request used the first link.
        for (auto request = requests.begin() + static_cast<std::ptrdiff_t>(before); request != requests.end();
             ++request) {
            EXPECT_NE(request->header("host"), std::optional<std::string>("evil.test")) << request->target;
            EXPECT_EQ(request->target.find("evil.test"), std::string::npos) << request->target;
            if (request->target.starts_with(SfbMockServer::kEventsPath)) {
                EXPECT_EQ(request->target, firstEvents);
            }
        }
    }
}

}  // namespace
