/*
 * Tests how the Zoom connection turns presence messages and user-status words into a current
 * status, a busy flag and a light look, and when it sends an update to a light or holds one back.
 * It also covers a light shared with Teams, the five Zoom grid rows and their keys, the connection
 * page's switches, and bridge hooks whose plug-in is missing or lacks the SDK class. Most tests
 * plug lights, give every Zoom row its own colour, switch the connection on, then drive it through
 * message() or userStatus() and read back show() and reportsTo(). Order matters: a status that
 * arrives while the connection is off is kept but sent only once the connection is switched on.
 */
#include <gtest/gtest.h>

#include <string>

#include "connections/ConnectionsFixture.h"
#include "connections/page/ConnectionPageLogic.h"
#include "connections/page/PageProfile.h"
#include "connections/zoom/ZoomBridgeHooks.h"
#include "services/zoombridge/ZoomBridgeHost.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingSystemLog.h"

namespace {

// One colour per Zoom row, so a light tells which status it shows.
constexpr std::pair<GridStatus, const char*> kZoomLooks[] = {{GridStatus::IncomingCall, "color-red"},
                                                             {GridStatus::Available, "color-green"},
                                                             {GridStatus::Away, "color-yellow"},
                                                             {GridStatus::InMeeting, "color-blue"},
                                                             {GridStatus::DND, "color-purple"}};

// A light's colour compared by value; the colour() helper turns an unlit light into black so that
// off never equals a lit colour.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Adds Zoom-specific helpers on top of the lights, looks and report counters that
// ConnectionsFixture provides.
class ZoomConnection : public ConnectionsFixture {
protected:
    ZoomApp& zoom() { return set->zoom(); }
    // Gives each row in kZoomLooks its colour on the given slot, so the colour of a lit light
    // shows which status produced it.
    void lookAllRows(int slot) {
        for (const auto& [status, colour] : kZoomLooks) setLook(zoom(), status, slot, colour);
    }
    void message(const std::string& content) { zoom().on3rdSdkMessageResponse(content); }
    // Sets the user word first and then asks the connection to map it; setting the word alone does
    // not reach the status or the light.
    void userStatus(const std::string& word) {
        zoom().SetZoomUserStatus(word);
        zoom().SetZoomStatus();
    }
    // An unlit light reads as {0,0,0}, whatever its stored colour channels hold.
    Rgb colour(std::size_t slot) const {
        const auto s = show(slot);
        return s.on ? Rgb{s.red, s.green, s.blue} : Rgb{0, 0, 0};
    }
    // Splices data unchanged into the commandId 1 envelope, so tests can send arrays, objects or
    // broken payloads; presence("[{\"PresenceStatus\":2}]") gives
    // {"commandId":1,"data":[{"PresenceStatus":2}]}.
    static std::string presence(const std::string& data) { return R"({"commandId":1,"data":)" + data + "}"; }
};

TEST_F(ZoomConnection, PresenceMessagesBecomeTheZoomStatusOnTheLight) {
    plugLights({{4, "ZOOM"}});
    lookAllRows(0);
    zoom().EnableApplicationConnection();
    // Records the colour for code 2 before the cases run, so the final check shows that none of
    // them changed that mapping.
    const Rgb red = [&] {
        message(presence(R"([{"PresenceStatus":2}])"));
        return colour(0);
    }();
    // The later colour comparison means nothing unless code 2 lights the light.
    ASSERT_NE(red, (Rgb{0, 0, 0}));

    struct Case {
        std::string content;
        const char* status;
        bool busy;
    };
    // Codes 1, 2, 3, 4 and 6 map to statuses, and so does the text "2"; zero, 5, 7, fractions,
    // non-numbers, null, an object instead of an array and a first entry without PresenceStatus
    // all give Offline. Only the first array entry is read: {1},{4} gives Online. Only
    // IncomingCall, InMeeting and DoNotDisturb set the busy flag.
    const Case cases[] = {
        {presence(R"([{"PresenceStatus":2}])"), "IncomingCall", true},
        {presence(R"([{"PresenceStatus":1},{"PresenceStatus":4}])"), "Online", false},
        {presence(R"([{"PresenceStatus":3}])"), "InMeeting", true},
        {presence(R"([{"PresenceStatus":4}])"), "DoNotDisturb", true},
        {presence(R"([{"PresenceStatus":6}])"), "Away", false},
        {presence(R"([{"PresenceStatus":"2"}])"), "IncomingCall", true},
        {presence(R"([{"PresenceStatus":5}])"), "Offline", false},
        {presence(R"([{"PresenceStatus":0}])"), "Offline", false},
        {presence(R"([{"PresenceStatus":7}])"), "Offline", false},
        {"not json", "Offline", false},
        {R"({"commandId":1})", "Offline", false},
        {presence(R"({"PresenceStatus":2})"), "Offline", false},
        {presence(R"([{"PresenceStatus":"two"}])"), "Offline", false},
        {presence(R"([{"PresenceStatus":null}])"), "Offline", false},
        {presence(R"([{"Other":2},{"PresenceStatus":2}])"), "Offline", false},
        {presence(R"([{"PresenceStatus":2.5}])"), "Offline", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // From a status that differs from the expected one, so the light must change.
        message(presence(std::string(c.status) == "Away" ? R"([{"PresenceStatus":1}])"
                                                         : R"([{"PresenceStatus":6}])"));
        // Each case starts from a different status, so a case that mapped to nothing would still
        // leave the earlier status behind and fail.
        message(c.content);
        EXPECT_EQ(zoom().ZoomCurrentStatus(), c.status);
        EXPECT_EQ(zoom().bZoomStatusBusy(), c.busy);
        // Offline switches the light off; every mapped status leaves it lit.
        if (std::string(c.status) == "Offline") {
            EXPECT_FALSE(show(0).on);
        } else {
            EXPECT_TRUE(show(0).on);
        }
    }
    // Code 2 must give the same colour at the end as it did at the start.
    message(presence(R"([{"PresenceStatus":2}])"));
    EXPECT_EQ(colour(0), red);
}

TEST_F(ZoomConnection, TheSameCodeTwiceSendsOneUpdateOnly) {
    plugLights({{4, "ZOOM"}});
    lookAllRows(0);
    zoom().EnableApplicationConnection();
    message(presence(R"([{"PresenceStatus":2}])"));
    // reportsTo counts the updates sent to a slot, so an unchanged count means nothing was sent.
    const std::size_t after = reportsTo(0);
    message(presence(R"([{"PresenceStatus":2}])"));
    EXPECT_EQ(reportsTo(0), after);
    // The repeat still records the status as the previous one, even though it sends nothing.
    EXPECT_EQ(zoom().ZoomPreviousStatus(), "IncomingCall");
}

TEST_F(ZoomConnection, WhileOffAMessageSetsTheStatusAndSwitchingOnShowsIt) {
    plugLights({{4, "ZOOM"}});
    lookAllRows(0);
    const std::size_t before = reportsTo(0);
    message(presence(R"([{"PresenceStatus":3}])"));
    EXPECT_EQ(zoom().ZoomCurrentStatus(), "InMeeting");
    // While the connection is off, the status is stored but no update reaches the light.
    EXPECT_EQ(reportsTo(0), before);
    zoom().EnableApplicationConnection();
    // Switching on sends the stored status, without waiting for a new message.
    EXPECT_TRUE(show(0).on);
    EXPECT_EQ(zoom().ZoomCurrentStatus(), "InMeeting");
}

// Only lights assigned to ZOOM are reset on switch-on: slot 0 gets an update and goes dark, while
// the TEAMS light at slot 1 gets none.
TEST_F(ZoomConnection, SwitchingOnBeforeAnyMessageResetsItsLights) {
    plugLights({{4, "ZOOM"}, {4, "TEAMS"}});
    const std::size_t before[] = {reportsTo(0), reportsTo(1)};
    zoom().EnableApplicationConnection();
    EXPECT_GT(reportsTo(0), before[0]);
    EXPECT_FALSE(show(0).on);
    EXPECT_EQ(reportsTo(1), before[1]);
}

TEST_F(ZoomConnection, UserWordsMapByTheZoomTable) {
    plugLights({{4, "ZOOM"}});
    lookAllRows(0);
    zoom().EnableApplicationConnection();
    userStatus("Available");
    EXPECT_EQ(zoom().ZoomCurrentStatus(), "Online");
    EXPECT_TRUE(show(0).on);
    const std::size_t shown = reportsTo(0);
    userStatus("Available");
    EXPECT_EQ(reportsTo(0), shown) << "a repeated word sends nothing";
    // Words outside the table change neither the status nor the busy flag, and send nothing.
    userStatus("InMeeting");
    // "Online" is a status value rather than a user word, so it is refused like the others.
    for (const char* word : {"", "Bogus", "Online", "Busy"}) {
        const std::size_t before = reportsTo(0);
        userStatus(word);
        EXPECT_EQ(zoom().ZoomCurrentStatus(), "InMeeting") << word;
        EXPECT_TRUE(zoom().bZoomStatusBusy()) << word;
        EXPECT_EQ(reportsTo(0), before) << word;
    }
    // "None" is the user word that maps to Offline and switches the light off.
    userStatus("None");
    EXPECT_EQ(zoom().ZoomCurrentStatus(), "Offline");
    EXPECT_FALSE(show(0).on);
}

// Zoom "Offline", not busy, without the mark, on a light it shares with Teams.
TEST_F(ZoomConnection, OfflineOnASharedLightAllLightsShowsItOneLightLeavesItAlone) {
    // One light carries both connections; only Teams' Busy row gets a look, in blue.
    plugLights({{4, "TEAMS,ZOOM"}});
    setLook(set->teams(), GridStatus::Busy, 0, "color-blue");
    set->teams().EnableApplicationConnection();
    zoom().EnableApplicationConnection();

    // Teams busy: the all-lights update shows Teams; the one-light update does nothing.
    set->teams().SetCurrentStatus("Busy");
    set->teams().SetbStatusBusy(true);
    std::size_t before = reportsTo(0);
    // With Teams busy, the one-light update for a Zoom Offline status sends nothing at all.
    zoom().UpdateKelsaForZoomStatusForSelectedDevice(0);
    EXPECT_EQ(reportsTo(0), before) << "the one-light update keeps the general rule";
    // The all-lights update shows the busy Teams look, so the blue channel must be lit.
    zoom().UpdateKelsaForZoomStatusForAllDevicesConfigured();
    EXPECT_TRUE(show(0).on);
    EXPECT_GT(show(0).blue, 0);

    // Nobody busy or marked: the one-light update leaves Teams' look, the all-lights update shows
    // Zoom's "Offline" (a reset).
    set->teams().SetCurrentStatus("Online");
    set->teams().SetbStatusBusy(false);
    // Nothing is sent here, so the light keeps the lit look from the previous step.
    zoom().UpdateKelsaForZoomStatusForSelectedDevice(0);
    EXPECT_TRUE(show(0).on);
    zoom().UpdateKelsaForZoomStatusForAllDevicesConfigured();
    // The all-lights update now sends Zoom's Offline, which turns the shared light off.
    EXPECT_FALSE(show(0).on);

    // Other connections keep the general rule: Teams "Offline" leaves the shared light alone.
    set->teams().SetCurrentStatus("Offline");
    // Zoom holds a status too, so the check shows that Teams' Offline alone sends nothing to the
    // shared light.
    zoom().SetZoomCurrentStatus("Away");
    before = reportsTo(0);
    set->teams().UpdateKelsaForTeamsStatusForAllDevicesConfigured();
    EXPECT_EQ(reportsTo(0), before);
}

TEST_F(ZoomConnection, TheFiveZoomRows) {
    // Rows are checked by index against both the profile's status values and kZoomLooks, which
    // list the statuses in the same order.
    const PageProfile& page = pageProfile(ConnectionId::Zoom);
    const ConnectionProfile& profile = zoom().profile();
    struct Row {
        const char* statusValue;
        GridStatus grid;
        const char* firstKey;
        const char* lastKey;
        int code;
    };
    const Row rows[] = {
        {"IncomingCall", GridStatus::IncomingCall, "IncomingCallEnabled_Zoom_Device0",
         "IncomingCallRingMode_Zoom_Device4", 2},
        {"Online", GridStatus::Available, "AvailableEnabled_Zoom_Device0", "AvailableRingMode_Zoom_Device4",
         1},
        {"Away", GridStatus::Away, "AwayEnabled_Zoom_Device0", "AwayRingMode_Zoom_Device4", 6},
        {"InMeeting", GridStatus::InMeeting, "InMeetingEnabled_Zoom_Device0",
         "InMeetingRingMode_Zoom_Device4", 3},
        {"DoNotDisturb", GridStatus::DND, "DNDEnabled_Zoom_Device0", "DNDRingMode_Zoom_Device4", 4},
    };
    // The loop indexes five entries, so the counts must hold before it runs.
    ASSERT_EQ(profile.statusValueCount, 5u);
    ASSERT_EQ(page.rowCount, 5u);
    plugLights({{4, "ZOOM"}});
    lookAllRows(0);
    zoom().EnableApplicationConnection();
    for (std::size_t r = 0; r < 5; ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.statusValue);
        EXPECT_EQ(profile.statusValues[r], row.statusValue);
        // Key names follow Status, Attribute, Zoom and Device<slot>; the Enabled key of slot 0 and
        // the RingMode key of slot 4 are checked for each row.
        EXPECT_EQ(Key::grid(GridConnection::Zoom, row.grid, GridAttribute::Enabled, 0)->name(), row.firstKey);
        EXPECT_EQ(Key::grid(GridConnection::Zoom, row.grid, GridAttribute::RingMode, 4)->name(), row.lastKey);
        EXPECT_FALSE(page.rowLabelKey(static_cast<int>(r)).empty());
        // The status reaches the light with its own row's look.
        message(presence(R"([{"PresenceStatus":)" + std::to_string(row.code) + "}]"));
        EXPECT_EQ(zoom().ZoomCurrentStatus(), row.statusValue);
        // Relies on r indexing kZoomLooks in the same order as rows.
        EXPECT_EQ(zoom().statusLook(row.statusValue, 0)[kColumnLight], kZoomLooks[r].second);
        // Setting a look leaves the row's Enabled cell reading "Yes".
        EXPECT_EQ(zoom().statusFunction(row.grid, 0, kColumnEnabled), "Yes");
        EXPECT_EQ(zoom().statusFunction(row.grid, 0, kColumnLight), kZoomLooks[r].second);
        EXPECT_TRUE(show(0).on);
    }
    // A cell reads back exactly as stored, on any slot; outside the table it is empty.
    ASSERT_TRUE(zoom().block().setCell(GridStatus::Available, 2, kColumnEnabled, "No"));
    EXPECT_EQ(zoom().statusFunction(GridStatus::Available, 2, kColumnEnabled), "No");
    // Slot 5 lies beyond the five device slots 0 to 4.
    EXPECT_EQ(zoom().statusFunction(GridStatus::Available, 5, kColumnEnabled), "");
    EXPECT_EQ(zoom().statusFunction(GridStatus::Available, 0, 7), "");
    // Row 3 is InMeeting, which uses the busy activity icon.
    EXPECT_EQ(page.rows[3].icon, "Activity_Busy");
    // Row 4 is the DND row, so its ring-mode help text names do-not-disturb.
    EXPECT_EQ(EditorHelpKeys(page, PageEditor::Ringmode, 4).text, "zoomApp-set-do-not-disturb");
}

// Two pages share one set; switching Zoom on or off changes the Zoom page's light list, while
// identify and connect stay enabled.
TEST_F(ZoomConnection, OnlyTheLightListFollowsTheSwitchOnTheZoomPage) {
    RecordingAlerts alerts;
    ConnectionPageLogic zoomPage(ConnectionId::Zoom,
                                 {*set, *manager, mainWindow, *lightClock, *loop, alerts});
    ConnectionPageLogic teamsPage(ConnectionId::Teams,
                                  {*set, *manager, mainWindow, *lightClock, *loop, alerts});
    zoom().EnableApplicationConnection();
    EXPECT_TRUE(zoomPage.state().lightListEnabled);
    zoom().DisableApplicationConnection();
    EXPECT_FALSE(zoomPage.state().lightListEnabled);
    EXPECT_TRUE(zoomPage.state().identifyEnabled);
    EXPECT_TRUE(zoomPage.state().connectEnabled);
    // On the Teams page, setConnectionControlsEnabled turns off the identify and connect controls.
    teamsPage.setConnectionControlsEnabled(false);
    EXPECT_FALSE(teamsPage.state().identifyEnabled);
    EXPECT_FALSE(teamsPage.state().connectEnabled);
}

// The bridge hooks without a plug-in file, and with one that lacks the SDK class: switching works
// and the ZOOM lights are reset.
class ZoomWithoutFullBridge : public ZoomConnection, public ::testing::WithParamInterface<bool> {};

// GetParam() true loads the stub plug-in, which has no SDK class; false points at a file that does
// not exist.
TEST_P(ZoomWithoutFullBridge, SwitchingStillWorks) {
    plugLights({{4, "ZOOM"}});
    RecordingSystemLog log;
    InProcessNotificationCenter center;
    const bool stub = GetParam();
    auto host = std::make_shared<ZoomBridgeHost>(
        stub ? std::filesystem::path(ZOOM_STUB_PLUGIN) : folder / "missing" / "libvantle.so", center, log);
    zoom().setServiceHooks(std::make_shared<ZoomBridgeHooks>(zoom(), host, center));
    zoom().InitializeVariables();
    // The bundle loads only from the stub file, and neither case provides the SDK object.
    EXPECT_EQ(host->bundleLoaded(), stub);
    EXPECT_FALSE(host->hasSdkImpObj());
    // Only the stub case writes a line to the system log, exactly one.
    EXPECT_EQ(log.lines().size(), stub ? 1u : 0u);
    const std::size_t before = reportsTo(0);
    // Switching on twice checks that observers are not added a second time.
    zoom().EnableApplicationConnection();
    zoom().DisableApplicationConnection();
    zoom().EnableApplicationConnection();
    EXPECT_GT(reportsTo(0), before);
    EXPECT_FALSE(show(0).on);
    // The observer is there once, however often the connection was switched on (the stub's relay
    // observes too).
    EXPECT_EQ(center.observerCount(), stub ? 2u : 1u);
    // A notification posted on the centre still reaches the connection and sets the status, even
    // without the SDK class.
    center.post("ZoomSdkTo3rdClient", std::string(presence(R"([{"PresenceStatus":2}])")));
    EXPECT_EQ(zoom().ZoomCurrentStatus(), "IncomingCall");
    // The hooks are dropped before the host is released, and after that no observer may remain on
    // the centre.
    zoom().setServiceHooks(nullptr);
    host->release();
    EXPECT_EQ(center.observerCount(), 0u);
}

// Runs SwitchingStillWorks once with false (no file) and once with true (stub without the SDK
// class).
INSTANTIATE_TEST_SUITE_P(NoFileOrNoSdkClass, ZoomWithoutFullBridge, ::testing::Bool());

}  // namespace
