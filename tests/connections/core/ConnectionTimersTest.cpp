/*
 * Tests ConnectionTimers on the fixture's manual event loop, where advance moves time and fires
 * due timers, while ops records each request as a short string. The priority timer picks the
 * highest-priority checked connection each tick and re-applies it only when the winner changes.
 * The monitors for SFB and Teams ask for a reconnect ten seconds after starting when the last
 * attempt was recorded and no worker runs. The token timer fires at an interval ops gives. The
 * last tests cover the reachability answer and the route-table reader DefaultReachability.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "connections/ConnectionsWindowFixture.h"
#include "connections/core/ConnectionTimers.h"

namespace {

using C = ConnectionId;
using std::chrono::milliseconds;
using std::chrono::seconds;

class Timers : public ConnectionsWindowFixture {
protected:
    // The timers are built over the fixture's loop, manager, set and selection and send their
    // requests to ops. Each connection's page is set active-checked before any test runs.
    Timers() : timers(*loop, *manager, *set, selection) {
        timers.setOperations(ops);
        for (const ConnectionInfo& c : kConnections) set->connection(c.id).setPageActiveChecked(true);
    }
    // Reports sent to the first light so far.
    std::size_t sent() const { return reportsTo(0); }
    ConnectionTimers timers;
};

// The priority timer ticks every five seconds. With both Online, C::Teams wins. Its going Offline
// hands the win to C::Zoom, and the high-priority flags follow. With nothing checked the winner is
// empty, and a new winner re-applies once more.
TEST_F(Timers, AWinnerReappliesOnceWhenItWinsAndNotWhileItStays) {
    plugLights({{4, "TEAMS,ZOOM"}});
    for (C id : {C::Teams, C::Zoom}) set->connection(id).EnableApplicationConnection();
    setLook(set->teams(), GridStatus::Available, 0, "color-green");
    setLook(set->zoom(), GridStatus::Available, 0, "color-blue");
    checkOnly({C::Teams, C::Zoom});
    status(C::Teams, "Online");
    status(C::Zoom, "Online");
    timers.startPriorityTimer();

    std::size_t before = sent();
    loop->advance(seconds(5));
    EXPECT_EQ(timers.currentHighPriorityConnection(), "Microsoft Teams");
    EXPECT_FALSE(timers.previousHighPriorityConnection().has_value());
    EXPECT_GT(sent(), before) << "the first tick re-applies the winner";
    EXPECT_GT(show(0).green, 0);

    before = sent();
    loop->advance(seconds(5));
    EXPECT_EQ(sent(), before) << "an unchanged winner sends nothing";

    status(C::Teams, "Offline");
    loop->advance(seconds(5));
    EXPECT_EQ(timers.currentHighPriorityConnection(), "Zoom");
    EXPECT_TRUE(set->zoom().bIsHighPriority());
    EXPECT_FALSE(set->teams().bIsHighPriority());
    EXPECT_GT(show(0).blue, 0);

    checkOnly({});
    before = sent();
    loop->advance(seconds(5));
    EXPECT_EQ(timers.currentHighPriorityConnection(), "");
    EXPECT_EQ(sent(), before) << "no winner re-applies nothing";
    checkOnly({C::Zoom});
    loop->advance(seconds(5));
    EXPECT_GT(sent(), before) << "a winner again re-applies once";

    timers.StopTimers();
    // StopTimers must leave no timer queued on the loop.
    EXPECT_EQ(loop->activeTimers(), 0u);
}

// A reconnect needs both: the tried word is Yes and the worker is not running. Each case advances
// 9 s, when nothing may fire, then 1 s more, when the monitor fires once or stays quiet.
TEST_F(Timers, MonitorsReconnectOnlyWhenAskedAndNoThreadRuns) {
    struct Case {
        const char* tried;
        bool running;
        bool reconnects;
    };
    for (const Case& c : {Case{"No", false, false}, Case{"Yes", true, false}, Case{"Yes", false, true}}) {
        ops->calls.clear();
        manager->SetTriedLastTime(C::Teams, c.tried);
        ops->running[C::Teams] = c.running;
        timers.starttimerMonitorTeamsServerConnection();
        loop->advance(seconds(9));
        EXPECT_TRUE(ops->calls.empty());
        loop->advance(seconds(1));
        EXPECT_EQ(ops->calls.size(), c.reconnects ? 1u : 0u) << c.tried << c.running;
        timers.stoptimerMonitorTeamsServerConnection();
    }
}

// The restart at 4 s replaces the first monitor, which then fires at 14 s, inside the 10 s
// advance, giving one refresh. Two live monitors would have fired at 10 s and 14 s.
TEST_F(Timers, StartingAMonitorReplacesTheOneBeforeSoAStopEndsIt) {
    manager->SetTriedLastTime(C::Sfb, "Yes");
    timers.starttimerMonitorSfbServerConnection();
    loop->advance(seconds(4));
    timers.starttimerMonitorSfbServerConnection();  // the connection switched on again
    loop->advance(seconds(10));
    EXPECT_EQ(ops->calls, std::vector<std::string>{"refresh SFB"}) << "one monitor, not two";
    timers.stoptimerMonitorSfbServerConnection();
    loop->advance(seconds(60));
    EXPECT_EQ(ops->calls.size(), 1u);
    EXPECT_EQ(loop->activeTimers(), 0u);
}

// Enabling starts the monitor for SFB and Teams, and enabling twice still gives one refresh after
// 10 s. Disabling stops it, so 60 more seconds add nothing.
TEST_F(Timers, SwitchingSfbOrTeamsOnStartsItsMonitorAndSwitchingItOffStopsIt) {
    for (C id : {C::Sfb, C::Teams}) {
        ops->calls.clear();
        manager->SetTriedLastTime(id, "Yes");
        PresenceSource& c = set->connection(id);
        c.EnableApplicationConnection();
        EXPECT_TRUE(timers.isMonitorRunning(id));
        c.EnableApplicationConnection();  // on again: still one monitor
        loop->advance(seconds(10));
        EXPECT_EQ(ops->calls, std::vector<std::string>{"refresh " + std::string(connectionInfo(id).code)});
        c.DisableApplicationConnection();
        EXPECT_FALSE(timers.isMonitorRunning(id));
        loop->advance(seconds(60));
        EXPECT_EQ(ops->calls.size(), 1u);
    }
    // The other connections start no timer when enabled.
    for (C id : {C::Cjab, C::IVES, C::Dexa, C::Zoom, C::Manual})
        set->connection(id).EnableApplicationConnection();
    EXPECT_EQ(loop->activeTimers(), 0u) << "no other connection has a monitor";
}

// With an interval of 3300 nothing fires by 3299 s, and by 6600 s it has fired twice, at 3300 and
// 6600. A zero interval starts no timer at all.
TEST_F(Timers, TokenRefreshFiresAtTheConnectionsInterval) {
    ops->tokenInterval = 3300;
    timers.starttimerTeamsRefreshAccessToken();
    loop->advance(seconds(3299));
    EXPECT_TRUE(ops->calls.empty());
    loop->advance(seconds(3301));
    EXPECT_EQ(ops->calls, (std::vector<std::string>{"token", "token"}));
    ops->tokenInterval = 0;
    timers.starttimerTeamsRefreshAccessToken();
    EXPECT_FALSE(timers.isTokenRefreshRunning()) << "no timer without an interval";
}

// The check's optional answer is passed through, except that no answer counts as not reachable.
TEST_F(Timers, NetworkTestCountsCannotTellAsNotReachable) {
    for (const auto& [answer, expected] : std::vector<std::pair<std::optional<bool>, bool>>{
             {true, true}, {false, false}, {std::nullopt, false}}) {
        timers.setReachabilityCheck([a = answer] { return a; });
        EXPECT_EQ(timers.isNetworkAvailable(), expected);
    }
    int refreshes = 0;
    // With no updater set the call does nothing, so only the second call counts.
    timers.UpdateNamePlateText();
    timers.setNamePlateTextUpdater([&] { ++refreshes; });
    timers.UpdateNamePlateText();
    EXPECT_EQ(refreshes, 1);
}

// A default route of either family counts; a table that cannot be read counts as none, and when
// neither can be read there is no answer.
TEST(DefaultReachability, ReadsTheDefaultRouteOfEitherFamily) {
    TempFolder folder;
    // The IPv4 table has a header line and tab-separated columns. The IPv6 table has no header and
    // whitespace-separated columns, as in the Linux route files it is named after.
    const std::string v4Header = "Iface\tDestination\tGateway\tFlags\n";
    const std::string v4Default = "eth0\t00000000\t0102A8C0\t0003\n";
    const std::string v4Local = "eth0\t0002A8C0\t00000000\t0001\n";
    const std::string zeros(32, '0');
    const std::string v6Default = zeros + " 00 " + zeros + " 00 fd000000000000000000000000000001 00000400 " +
                                  "00000003 00000000 00000003     eth0\n";
    const std::string v6Local = "fd000000000000000000000000000000 40 " + zeros + " 00 " + zeros +
                                " 00000100 00000001 00000000 00000001     eth0\n";
    const std::string v6Reject =
        zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200       lo\n";
    struct Case {
        const char* name;
        std::optional<std::string> v4;  // nothing: no such file
        std::optional<std::string> v6;
        std::optional<bool> expected;
    };
    // Either table with a default route gives true, and local and reject routes do not count. A
    // missing table counts as one without a default; only when both are missing is there no
    // answer.
    const Case cases[] = {
        {"IPv4 default", v4Header + v4Default, v6Local, true},
        {"IPv6 default only", v4Header + v4Local, v6Local + v6Default, true},
        {"IPv6 default, no IPv4 table", std::nullopt, v6Default, true},
        {"IPv4 default, no IPv6 table", v4Header + v4Default, std::nullopt, true},
        {"local routes and a reject route", v4Header + v4Local, v6Local + v6Reject, false},
        {"empty tables", v4Header, "", false},
        {"no IPv6 table, no IPv4 default", v4Header + v4Local, std::nullopt, false},
        {"neither table", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both files are removed first, so each case starts from exactly the tables it names.
        std::filesystem::remove(folder / "route");
        std::filesystem::remove(folder / "ipv6_route");
        if (c.v4) std::ofstream(folder / "route") << *c.v4;
        if (c.v6) std::ofstream(folder / "ipv6_route") << *c.v6;
        EXPECT_EQ(DefaultReachability(folder / "route", folder / "ipv6_route"), c.expected) << c.name;
    }
}

}  // namespace
