/*
 * Tests how CjabPageWiring makes, loads, signs in and drops the Cjab web page, using
 * CjabPageFixture's manager, requests, alerts, helper and event-loop pumping. The CjabWebPage
 * tests load kScriptedPage, which records each call it gets in a calls array, and steer it by
 * evaluating script in it, so sign-ins can be counted and marker navigations from the main frame
 * or an iframe can be started at will. The CjabShippedPage tests load the page from
 * SIGNALCAST_JABBER_PAGE_DIR against HeldBindingEndpoint, a local server that never answers, to
 * reach the failure, cancel and sign-out paths. Each test waits with PumpUntil on a condition, or
 * pumps for a fixed time to show that something does not happen.
 */
#include <gmock/gmock.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "CjabPageFixture.h"
#include "core/DebugLog.h"

using ::testing::ElementsAre;
using namespace std::chrono_literals;

namespace {

// A page that records the calls it gets and sends markers when told to.
const std::string kScriptedPage = R"(<!DOCTYPE html><html><head><script>
var calls = [];
var state = "kept";
function InitializeCredentials(u, p, d, url) { calls.push("InitializeCredentials", u, p, d, url); }
function ConnectToServer() { calls.push("ConnectToServer"); }
function DisconnectFromServer() { calls.push("DisconnectFromServer"); }
function mainFrameTo(url) { location.href = url; }
function subFrameTo(url) {
    var f = document.createElement("iframe"); f.src = url; document.body.appendChild(f);
}
</script></head><body></body></html>)";

// Prefix of the report URLs the page navigates to; the tests append key=value;detail and expect
// the navigation to be refused while the report still changes the Cjab state.
const std::string kMarker = "https://signalcast.invalid/jabber?";

class CjabWebPage : public CjabPageFixture {
protected:
    CjabWebPage() {
        // The folder name holds a space and a '#', so the page URL only points at the file when
        // both are percent-encoded; the marker test checks that encoding.
        pageFolder = folder.path() / "Jabber Sdk #1";
        writeFile(pageFolder / "CiscoJabber_WebAPI.html", kScriptedPage);
    }

    // Loads the scripted page with Cisco Jabber on and waits for the automatic sign-in.
    void loadSignedIn() {
        enableWithSignIn("corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind");
        makeWiring();
        wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
        ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }));
    }

    // Counts the ConnectToServer entries in the page's calls array; the array lives in the loaded
    // page, so a reload starts the count again from zero.
    int signInCalls() {
        return eval("calls.filter(function (c) { return c === 'ConnectToServer'; }).length").toInt();
    }

    std::filesystem::path pageFolder;
};

TEST_F(CjabWebPage, EnabledAndTriedLastTimeSignsInOnceWithTheFourValuesExactly) {
    // Quotes, a backslash, a newline, a closing script tag and raw high bytes in the user and
    // password: the page must receive them byte for byte, whatever quoting carries them into its
    // script.
    const std::string user = "al\"ice\\";
    const std::string password = "p'w\n</script>\xE2\x80\xA8\xC3\xA9";
    enableWithSignIn("corp.test", user, password, "https://xmpp.corp.test/http-bind");
    makeWiring();
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }));
    const QStringList calls = eval("calls").toStringList();
    // Exactly six entries: InitializeCredentials with its four arguments in order, then a single
    // ConnectToServer.
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls[0], "InitializeCredentials");
    EXPECT_EQ(calls[1].toStdString(), user);
    EXPECT_EQ(calls[2].toStdString(), password);
    EXPECT_EQ(calls[3], "corp.test");
    EXPECT_EQ(calls[4], "https://xmpp.corp.test/http-bind");
    EXPECT_EQ(calls[5], "ConnectToServer");
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(pagesMade, 1);
}

TEST_F(CjabWebPage, APageWithoutTheFunctionsTakesTheFailurePath) {
    // Overwrites the page the constructor wrote with one that defines none of the functions, so
    // the sign-in calls cannot run and the wiring must raise the service-unavailable alert instead
    // of connecting.
    writeFile(pageFolder / "CiscoJabber_WebAPI.html", "<html><body>no functions</body></html>");
    enableWithSignIn("corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind");
    makeWiring();
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
    EXPECT_FALSE(manager.bCjabConnectedNow());
}

TEST_F(CjabWebPage, MarkersOfBothFramesAreRefusedAndDecodedAndThePageLivesOn) {
    loadSignedIn();
    const std::string pageUrl = wiring->page()->pageUrl();
    // The folder's space and '#' must appear percent-encoded in the page URL.
    EXPECT_NE(pageUrl.find("Jabber%20Sdk%20%231"), std::string::npos) << pageUrl;

    // A main-frame marker with status Away and the encoded detail In A Meeting must end as the
    // status InMeeting.
    eval(QString::fromStdString("mainFrameTo('" + kMarker + "jabberpresence=Away;In%20A%20Meeting')"));
    ASSERT_TRUE(PumpUntil([&] { return set.cjab().cjabCurrentStatus() == "InMeeting"; }));
    // The same path from an iframe: dnd with detail null must end as DoNotDisturb.
    eval(QString::fromStdString("subFrameTo('" + kMarker + "jabberpresence=dnd;null')"));
    ASSERT_TRUE(PumpUntil([&] { return set.cjab().cjabCurrentStatus() == "DoNotDisturb"; }));

    // The script variable survives and the address is unchanged, so neither navigation replaced
    // the page.
    EXPECT_EQ(eval("state").toString(), "kept");
    EXPECT_EQ(currentUrl(), pageUrl);
    const auto lines = systemLog.lines();
    // The refused main-frame navigation is logged with the marker URL exactly as it was sent,
    // still encoded.
    EXPECT_THAT(lines, ::testing::Contains("\n\nuser navigating from: \n\t" + pageUrl + "\nto:\n\t" +
                                           kMarker + "jabberpresence=Away;In%20A%20Meeting"));
    // The refused navigations started no further sign-in.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(signInCalls(), 1);
}

TEST_F(CjabWebPage, TwoErrorsGiveTwoAlertsInTurn) {
    loadSignedIn();
    // Two iframe markers in one script run; the alerts must come one after the other, in order,
    // each error mapped to its own message.
    eval(QString::fromStdString("subFrameTo('" + kMarker +
                                "jabberclientstatus=connectionerror;service-unavailable'); subFrameTo('" +
                                kMarker + "jabberclientstatus=connectionerror;not-authorized')"));
    ASSERT_TRUE(PumpUntil([&] { return alerts.shown().size() == 2; }));
    EXPECT_THAT(alerts.messages(), ElementsAre("cjab-service-unavailable", "cjab-incorrect-notauthorized"));
    EXPECT_FALSE(manager.bCjabConnectedNow());
    EXPECT_EQ(signInCalls(), 1);
}

TEST_F(CjabWebPage, AnotherFileNamedLikeThePageIsRefusedAndGetsNoCall) {
    loadSignedIn();
    // Same file name in another folder: the wiring must treat it as a foreign page, not as the
    // loaded page.
    const auto other = folder.path() / "other" / "CiscoJabber_WebAPI.html";
    writeFile(other, kScriptedPage);
    const QString otherUrl = QUrl::fromLocalFile(QString::fromStdString(other.string())).toString();
    eval("mainFrameTo('" + otherUrl + "')");
    eval("subFrameTo('" + otherUrl + "')");
    PumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(currentUrl(), wiring->page()->pageUrl());
    // The iframe's window has no calls variable, so the other file's script did not run there.
    EXPECT_EQ(eval("document.getElementsByTagName('iframe')[0].contentWindow.calls === undefined").toBool(),
              true);
    // The original page still takes calls: DisconnectFromServer reaches it, and no second sign-in
    // happened.
    set.cjab().DisconnectFromServer();
    ASSERT_TRUE(
        PumpUntil([&] { return eval("calls[calls.length - 1]").toString() == "DisconnectFromServer"; }));
    EXPECT_EQ(signInCalls(), 1);
}

TEST_F(CjabWebPage, ThePageIsMadeOnlyWhileCiscoJabberIsOn) {
    // Cjab is not enabled here, so loading the page makes nothing yet.
    makeWiring();
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(pagesMade, 0);
    EXPECT_EQ(wiring->page(), nullptr);
    manager.SetEnabled(ConnectionId::Cjab, true);
    // Enabling makes the page at once, as the assertion right after it shows.
    set.cjab().EnableApplicationConnection();
    ASSERT_EQ(pagesMade, 1);
    ASSERT_TRUE(PumpUntil([&] { return eval("typeof ConnectToServer").toString() == "function"; }));
    // Not connected last time: the page loads, nothing signs in.
    EXPECT_EQ(signInCalls(), 0);
    // Off and on again in one go keeps the same page; no second page is made.
    set.cjab().DisableApplicationConnection();
    set.cjab().EnableApplicationConnection();
    EXPECT_EQ(pagesMade, 1);

    // Switched off for good and signed out: the page and its helper go kPageDropDelay later.
    set.cjab().DisableApplicationConnection();
    // The helper still runs right after switching off, since the drop waits kPageDropDelay.
    EXPECT_TRUE(helper.isRunning());
    ASSERT_TRUE(PumpUntil([&] { return !helper.isRunning(); }, CjabPageWiring::kPageDropDelay + kPatience));
    EXPECT_EQ(wiring->page(), nullptr);
    // Switching on after the drop makes a fresh page, the second one.
    set.cjab().EnableApplicationConnection();
    EXPECT_EQ(pagesMade, 2);
    ASSERT_TRUE(PumpUntil([&] { return eval("typeof ConnectToServer").toString() == "function"; }));
}

// Switched off while signed in, the page and its helper stay; they go once the session ends, by a
// Disconnect or with the page's renderer.
TEST_F(CjabWebPage, SwitchedOffThePageGoesOnlyOnceItHoldsNoSession) {
    makeWiring();
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    manager.SetSelectedWord(ConnectionId::Cjab, "Yes");
    // Runs the same switch-off twice, ending the session once with DisconnectCjab and once by
    // killing the renderer; each round makes its own page, hence two pages at the end.
    for (const bool disconnect : {true, false}) {
        SCOPED_TRACE(disconnect ? "disconnect" : "renderer lost");
        manager.SetEnabled(ConnectionId::Cjab, true);
        set.cjab().EnableApplicationConnection();
        requests.buttonConnect_Clicked(
            ConnectionId::Cjab, SignInTexts{"corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind"});
        ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }));

        manager.SetEnabled(ConnectionId::Cjab, false);
        set.cjab().DisableApplicationConnection();
        // The helper must still run past the drop delay while the session holds: PumpUntil
        // returning false means it never stopped.
        EXPECT_FALSE(PumpUntil([&] { return !helper.isRunning(); }, CjabPageWiring::kPageDropDelay + 2s));
        EXPECT_TRUE(manager.bCjabConnectedNow());
        EXPECT_EQ(signInCalls(), 1);

        if (disconnect) {
            requests.DisconnectCjab();
        } else {
            ASSERT_TRUE(killRenderer()) << "no renderer, or it ended before the kill";
        }
        ASSERT_TRUE(
            PumpUntil([&] { return !helper.isRunning(); }, CjabPageWiring::kPageDropDelay + kPatience));
        EXPECT_EQ(wiring->page(), nullptr);
        EXPECT_FALSE(manager.bCjabConnectedNow());
    }
    EXPECT_EQ(pagesMade, 2);
}

TEST_F(CjabWebPage, SwitchingOnLoadsThePageButOnlyTheStartUpLoadSignsIn) {
    // Connected last time but off at start: switching on makes and loads the page, and signs in
    // no more than switching on a page loaded at start would.
    enableWithSignIn("corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind");
    manager.SetEnabled(ConnectionId::Cjab, false);
    makeWiring();
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    // Off at load time, so no page is made yet.
    EXPECT_EQ(pagesMade, 0);
    manager.SetEnabled(ConnectionId::Cjab, true);
    set.cjab().EnableApplicationConnection();
    ASSERT_EQ(pagesMade, 1);
    ASSERT_TRUE(PumpUntil([&] { return eval("typeof ConnectToServer").toString() == "function"; }));
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(signInCalls(), 0);
    EXPECT_FALSE(manager.bCjabConnectedNow());

    // A later load of the page, one it makes itself, asks for the automatic connect as always.
    eval("location.reload()");
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }));
    EXPECT_EQ(signInCalls(), 1);
}

TEST_F(CjabWebPage, ConnectWhileThePageStillLoadsSignsInOnceWhenItHasLoaded) {
    manager.SetEnabled(ConnectionId::Cjab, true);
    manager.SetSelectedWord(ConnectionId::Cjab, "Yes");
    makeWiring();
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    // Enabled before loading, so the page is made at load, but Connect is clicked before the page
    // has finished loading.
    ASSERT_EQ(pagesMade, 1);
    requests.buttonConnect_Clicked(
        ConnectionId::Cjab, SignInTexts{"corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind"});
    // Waits for either outcome, so a failure ends the wait as well and its alert text is printed.
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow() || !alerts.shown().empty(); }));
    EXPECT_TRUE(alerts.shown().empty()) << alerts.messages().front();
    // The automatic connect after the load finds the sign-in under way and adds none.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(signInCalls(), 1);
}

TEST_F(CjabWebPage, ConnectWithoutAPageToMakeFailsAtOnce) {
    // The page factory here returns nullptr, so the wiring never has a page to sign in with.
    wiring = std::make_unique<CjabPageWiring>(CjabPageWiring::World{
        set.cjab(), manager, requests, loop, alerts, systemLog, nullptr,
        [](QObject*, const CjabPageHost::Callbacks&) -> CjabPageHost* { return nullptr; }});
    wiring->loadJabberPage((pageFolder / "CiscoJabber_WebAPI.html").string());
    manager.SetSelectedWord(ConnectionId::Cjab, "Yes");
    requests.buttonConnect_Clicked(
        ConnectionId::Cjab, SignInTexts{"corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind"});
    ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
    EXPECT_FALSE(manager.bCjabConnectedNow());
}

// An HTTP binding endpoint on 127.0.0.1 that holds every request until it goes away; from then on
// the port refuses connections, as an unreachable server does.
class HeldBindingEndpoint {
public:
    HeldBindingEndpoint() {
        // Without a port argument listen lets the system choose a free one, read back into port_.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        port_ = server_.serverPort();
        // Accepted sockets are never answered, so each request stays open; a read that holds
        // "POST" counts as a request, enough to show the page sent something.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    if (socket->readAll().contains("POST")) ++requests;
                });
            }
        });
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/http-bind/"; }
    void goAway() {
        // Closing stops new connections; aborting the accepted sockets, which the server owns as
        // children, drops the held requests at once.
        server_.close();
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->abort();
    }
    int requests = 0;

private:
    QTcpServer server_;
    quint16 port_ = 0;
};

// Records the Connect and Cancel states that requests sets; the defaults, Connect on and Cancel
// off, are the idle state that buttons = {} restores.
struct RecordedButtons final : PaneButtons {
    void setConnectEnabled(bool on) override { connect = on; }
    void setCancelEnabled(bool on) override { cancel = on; }
    void setResetEnabled(bool) override {}
    bool connect = true, cancel = false;
};

class CjabShippedPage : public CjabPageFixture {
protected:
    // The buttons are registered for each test and unregistered in the destructor, before the
    // buttons member is destroyed, so requests keeps no pointer to it.
    CjabShippedPage() { requests.setButtons(&buttons); }
    ~CjabShippedPage() override { requests.setButtons(nullptr); }

    // Connect in the Connections window before OK, as a user does it, against the endpoint.
    void connect() {
        makeWiring();
        wiring->loadJabberPage(std::string(SIGNALCAST_JABBER_PAGE_DIR) + "/CiscoJabber_WebAPI.html");
        manager.SetSelectedWord(ConnectionId::Cjab, "Yes");
        requests.buttonConnect_Clicked(ConnectionId::Cjab,
                                       SignInTexts{"corp.test", "alice", "secret-pw", endpoint.url()});
        // While the sign-in is pending, Connect is off and Cancel on.
        EXPECT_FALSE(buttons.connect);
        EXPECT_TRUE(buttons.cancel);
        ASSERT_TRUE(PumpUntil([&] { return endpoint.requests > 0; })) << "the page sent no request";
    }

    HeldBindingEndpoint endpoint;
    RecordedButtons buttons;
};

TEST_F(CjabShippedPage, AFailedSignInSaysWhyInTheDebugLogAndFreesConnect) {
    // Reads the whole shared debug log; only the text written after logStart is checked, so
    // earlier output can neither satisfy nor break the test.
    const auto logText = [] {
        std::ifstream in(sharedDebugLog().logFile());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::size_t logStart = logText().size();
    connect();
    EXPECT_FALSE(buttons.connect);
    EXPECT_TRUE(buttons.cancel);
    // With the endpoint gone the page's session fails, which must raise one alert and restore the
    // idle buttons.
    endpoint.goAway();
    ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
    EXPECT_TRUE(buttons.connect);
    EXPECT_FALSE(buttons.cancel);
    const std::string log = logText().substr(logStart);
    EXPECT_THAT(log, ::testing::HasSubstr("CjabApp: the sign-in failed: service-unavailable"));
    // The password passed to connect must not appear anywhere in the new log text.
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("secret-pw")));
}

TEST_F(CjabShippedPage, CancelDuringTheSignInEndsItWithoutALaterAlert) {
    connect();
    // Cancel once the server has gone and the page's session has failed twice: it retries once more.
    endpoint.goAway();
    ASSERT_TRUE(
        PumpUntil([&] { return eval("connection !== null && connection._proto.errors > 1").toBool(); }));
    requests.buttonCancelConnect_Clicked(ConnectionId::Cjab);
    EXPECT_TRUE(buttons.connect);
    EXPECT_FALSE(buttons.cancel);
    EXPECT_FALSE(manager.bCjabConnectedNow());
    // Left alone, the session gives up within about three seconds and reports the failure.
    PumpUntil([&] { return !alerts.shown().empty(); }, 8s);
    EXPECT_TRUE(alerts.shown().empty()) << alerts.messages().front();
    EXPECT_TRUE(buttons.connect);
    EXPECT_FALSE(buttons.cancel);
}

TEST_F(CjabShippedPage, ReportsOnTheirWayAtTheSignOutChangeNothing) {
    connect();
    ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }));
    // The first report leaves at once, the others wait in the page's queue.
    eval(
        "report('jabberpresence=dnd;null'); report('jabberpresence=available;null'); "
        "report('jabberpresence=away;null')");
    // Signing out while reports are still queued: the status must end Offline, not one of the
    // queued presences, and the queue must be emptied.
    set.cjab().DisconnectFromServer();
    PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(set.cjab().cjabCurrentStatus(), "Offline");
    EXPECT_EQ(eval("reports.length").toInt(), 0);
}

// The page's renderer or the whole web helper killed mid-session: a lost connection, and the next
// connect loads the page again (in a new helper when it was the helper) and signs in.
TEST_F(CjabWebPage, AKilledRendererOrHelperIsALostConnectionAndConnectLoadsThePageAgain) {
    RecordedButtons buttons;
    requests.setButtons(&buttons);
    loadSignedIn();
    for (const bool wholeHelper : {false, true}) {
        SCOPED_TRACE(wholeHelper ? "helper" : "renderer");
        alerts.clear();
        // Back to the idle defaults, so each round checks only its own button changes.
        buttons = {};
        // Compared after the reconnect, the run number tells whether a new helper was started.
        const int helperRun = helper.runNumber();
        if (wholeHelper) {
            ASSERT_TRUE(killHelper());
        } else {
            ASSERT_TRUE(killRenderer()) << "no renderer, or it ended before the kill";
        }
        ASSERT_TRUE(PumpUntil([&] { return !alerts.shown().empty(); }));
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{"cjab-service-unavailable"});
        EXPECT_FALSE(manager.bCjabConnectedNow());
        EXPECT_TRUE(buttons.connect);
        EXPECT_FALSE(buttons.cancel);

        manager.SetSelectedWord(ConnectionId::Cjab, "Yes");
        requests.buttonConnect_Clicked(
            ConnectionId::Cjab, SignInTexts{"corp.test", "alice", "pw", "https://xmpp.corp.test/http-bind"});
        ASSERT_TRUE(PumpUntil([&] { return manager.bCjabConnectedNow(); }));
        EXPECT_NE(rendererPid(), 0);
        EXPECT_EQ(helper.runNumber() != helperRun, wholeHelper);
        EXPECT_EQ(signInCalls(), 1) << "the page, loaded again, was signed in once";
        // The same page is loaded again; no new page is made in either round.
        EXPECT_EQ(pagesMade, 1);
        EXPECT_EQ(alerts.shown().size(), 1u);
    }
    requests.setButtons(nullptr);
}

}  // namespace
