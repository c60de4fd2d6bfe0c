// The signalcast program with one fake hidraw light whose settings give it to the manual
// connection: the light shows the manual look soon after start, and a SIGTERM quit turns it off.
// Runs under umockdev-wrapper; the child program inherits the preload and the testbed folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramOnFakeLight.h"
#include "core/ConfigurationSettings.h"
#include "support/HttpsMockServer.h"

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
