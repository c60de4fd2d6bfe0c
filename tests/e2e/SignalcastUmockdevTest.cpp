// The signalcast program with one fake hidraw light whose settings give it to the manual
// connection: the light shows the manual look soon after start, and a SIGTERM quit turns it off.
// Runs under umockdev-wrapper; the child program inherits the preload and the testbed folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramOnFakeLight.h"
#include "core/ConfigurationSettings.h"
#include "support/HttpsMockServer.h"
#include "support/ProcessStat.h"
#include "support/SignalIfStill.h"

namespace {

using Bytes = FakeHidrawNode::Bytes;

bool ShowsManualGreen(const std::vector<Bytes>& writes) { return ShowsChannels(writes, false, true, false); }

bool ShowsBusyRed(const std::vector<Bytes>& writes) { return ShowsChannels(writes, true, false, false); }

// Whether the routing table has a default route, which the program takes for a reachable network.
bool HasDefaultRoute() {
    std::ifstream in("/proc/net/route");
    std::string iface, destination, rest;
    std::getline(in, rest);
    while (in >> iface >> destination && std::getline(in, rest))
        if (iface != "lo" && destination == "00000000") return true;
    return false;
}

std::string Hex(const std::vector<Bytes>& writes) {
    std::ostringstream out;
    for (const Bytes& w : writes) {
        for (std::uint8_t b : w) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
        out << "\n";
    }
    return out.str();
}

// The main thread's pauses in an strace -f -ttt log of execve, nanosleep and clock_nanosleep: the
// main thread is the one that ran execve; only pauses asked for within window of it count. A
// pause counts for the length asked for: the time strace measures adds the scheduler's delay,
// which a loaded machine makes long even for a zero-length yield.
struct MainThreadSleeps {
    bool traced = false;  // the log shows the program's start
    int pid = 0;
    double total = 0;
    double longest = 0;
    int count = 0;
};

MainThreadSleeps MainThreadSleepsIn(const std::filesystem::path& log, double window) {
    MainThreadSleeps result;
    std::ifstream in(log);
    const std::regex line(R"(^(\d+)\s+(\d+\.\d+)\s+(.*)$)");
    const std::regex asked(R"(nanosleep\(.*\{tv_sec=(\d+), tv_nsec=(\d+)\})");
    double started = 0;
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (!std::regex_match(text, m, line)) continue;
        const int pid = std::stoi(m[1]);
        const double at = std::stod(m[2]);
        const std::string call = m[3];
        if (!result.traced) {
            if (call.rfind("execve(", 0) != 0) continue;
            result.traced = true;
            result.pid = pid;
            started = at;
            continue;
        }
        // The call's own line (finished or not) carries what was asked for; a resumed one does not.
        std::smatch d;
        if (pid != result.pid || !std::regex_search(call, d, asked)) continue;
        if (at - started > window) continue;
        const double length = std::stod(d[1]) + std::stod(d[2]) / 1e9;
        result.total += length;
        result.longest = std::max(result.longest, length);
        ++result.count;
    }
    return result;
}

class SignalcastUmockdev : public ProgramOnFakeLight {};

TEST_F(SignalcastUmockdev, ManualLookReachesTheLightAndQuitTurnsItOff) {
    // The light in slot 0 belongs to the manual connection, which is switched on.
    writeSettings([](ConfigurationSettings& settings) {
        settings.StoreSettings_ManualSelected("Yes");
        settings.StoreSettings_ManualEnabled("Yes");
        settings.StoreSettings_ApplicationDevice0("MANUAL");
    });
    start();
    ASSERT_TRUE(node_.waitFor(kStartBound, ShowsManualGreen))
        << "the light never showed the manual look; writes: " << writeCount() << "\n"
        << debugLog();

    // With Cisco Jabber off no web page is needed: no web helper runs, and the program itself maps
    // neither a web engine nor a GL driver.
    std::ifstream maps("/proc/" + std::to_string(child_) + "/maps");
    std::string line;
    std::vector<std::string> mapped;
    while (std::getline(maps, line))
        for (const char* library : {"libQt6WebEngine", "libGL.so", "libGLX_mesa", "libEGL_mesa", "_dri.so",
                                    "swrast", "libLLVM", "libgallium"})
            if (line.find(library) != std::string::npos) mapped.push_back(line);
    EXPECT_TRUE(mapped.empty()) << mapped.front();
    std::ifstream children("/proc/" + std::to_string(child_) + "/task/" + std::to_string(child_) +
                           "/children");
    std::string child;
    EXPECT_FALSE(children >> child) << "a child process runs: " << child;

    quit();
    EXPECT_FALSE(ShownByWrites(node_.writes()).on) << "quit left the light on";
}

TEST_F(SignalcastUmockdev, FirstRunKeepsTheMainThreadAwakeAndTheLightGetsItsStartReports) {
    // A first run (no settings file) with one light, traced for the pauses of every thread.
    const std::filesystem::path trace = folder_ / "strace.txt";
    start({STRACE_BINARY, "-f", "-qq", "-ttt", "-e", "trace=execve,nanosleep,clock_nanosleep", "-o",
           trace.string()});
    constexpr auto kWindow = std::chrono::seconds(12);
    std::this_thread::sleep_for(kWindow);  // the window under test is real time by nature
    std::ifstream expected(SIGNALCAST_E2E_DATA "/first-run-writes.txt");
    const std::string expectedText(std::istreambuf_iterator<char>(expected), {});
    // The start reports follow the start's steps, not the clock: a loaded machine sends them later.
    node_.waitFor(kPatience, [&](const std::vector<Bytes>& sent) { return Hex(sent) == expectedText; });
    const std::vector<Bytes> writes = node_.writes();
    const MainThreadSleeps sleeps = MainThreadSleepsIn(trace, 1e9);
    if (!sleeps.traced) GTEST_SKIP() << "strace cannot trace the program here (ptrace is not permitted)";
    // The program is strace's child, and strace, not this test, reaps it: the signal goes only to
    // the process that is still strace's living child under that id.
    ASSERT_TRUE(SignalIfStill(sleeps.pid, SIGTERM, [&] {
        const auto stat = ProcessStat::Of(sleeps.pid);
        return stat && !stat->ended() && stat->parent == child_;
    })) << "the program had ended before it was told to quit";
    EXPECT_EQ(waitForExit(kQuitBound), 0);

    const MainThreadSleeps window = MainThreadSleepsIn(trace, static_cast<double>(kWindow.count()));
    std::cout << "main thread in the first 12 s: " << window.count << " pauses, " << window.total * 1000
              << " ms in all, the longest " << window.longest * 1000 << " ms\n";
    EXPECT_LT(window.total, 0.016) << window.count << " pauses on the main thread";
    EXPECT_LT(window.longest, 0.002);

    EXPECT_EQ(Hex(writes), expectedText) << "the start reports changed";
}

TEST_F(SignalcastUmockdev, TeamsBusyFromGraphReachesTheLight) {
    if (!HasDefaultRoute()) GTEST_SKIP() << "no default route: the program would take the network for down";
    HttpsMockServer mock({"graph.test"}, HttpsMockServer::Scheme::Http);
    ASSERT_TRUE(mock.started()) << mock.error();
    mock.reply(
        "POST", "/common/oauth2/token",
        MockResponse{200,
                     {},
                     R"({"token_type":"Bearer","access_token":"access-e2e-secret","expires_in":"3599",)"
                     R"("refresh_token":"refresh-e2e-next"})",
                     "application/json"});
    mock.reply(
        "GET", "/beta/me/presence",
        MockResponse{200, {}, R"({"availability":"Busy","activity":"InAMeeting"})", "application/json"});
    // The light in slot 0 belongs to Microsoft Teams, signed in before (a refresh token left in the
    // settings file by an earlier version), with both services at the mock.
    const std::string base = "http://127.0.0.1:" + std::to_string(mock.port());
    writeSettings([&base](ConfigurationSettings& settings) {
        settings.StoreSettings_TeamsSelected("Yes");
        settings.StoreSettings_TeamsEnabled("Yes");
        settings.StoreSettings_TeamsConnectionTriedLastTime("Yes");
        settings.StoreSettings_ApplicationDevice0("TEAMS");
        settings.store(*Key::grid(GridConnection::Teams, GridStatus::Busy, GridAttribute::Enabled, 0), "Yes");
        settings.StoreSettings_RefreshToken_Teams("refresh-e2e-secret");
        settings.StoreSettings_TeamsIdentityBaseUrl(base);
        settings.StoreSettings_TeamsGraphBaseUrl(base);
    });
    start();
    ASSERT_TRUE(node_.waitFor(kStartBound, ShowsBusyRed))
        << "the light never showed the Teams busy look; writes: " << writeCount() << "\n"
        << debugLog();
    ASSERT_FALSE(mock.requestsTo("/common/oauth2/token").empty());
    EXPECT_NE(mock.requestsTo("/common/oauth2/token")[0].body.find("refresh_token=refresh-e2e-secret"),
              std::string::npos);
    EXPECT_EQ(mock.requestsTo("/beta/me/presence").at(0).header("Authorization"), "Bearer access-e2e-secret");

    quit();
    const std::string log = debugLog();
    for (const char* secret : {"refresh-e2e", "access-e2e"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    std::ifstream file(folder_ / "config" / "signalcast" / "settings.json");
    const std::string settingsText(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(settingsText.find("refresh-e2e"), std::string::npos) << "a token in the settings file";
}

}  // namespace
