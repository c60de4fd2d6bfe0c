// The signalcast program with one fake hidraw light whose settings give it to the manual
// connection: the light shows the manual look soon after start, and a SIGTERM quit turns it off.
// Runs under umockdev-wrapper; the child program inherits the preload and the testbed folder.
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "lightcontrol/DeviceTypeCode.h"
#include "lightcontrol/hid/sim/LightShow.h"
#include "support/HttpsMockServer.h"
#include "support/TempFolder.h"
#include "support/umockdev/FakeHidrawNode.h"

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Vendor page 0xFF00, usage 1, an 8-byte output report (synthetic).
constexpr const char* kLightDescriptor = "0600FF0901A10115002600FF7508950809029102C0";
constexpr std::uint16_t kProduct = 0x000A;  // a mini light of the maker's range (type 13)
constexpr auto kStartBound = std::chrono::seconds(15);
constexpr auto kQuitBound = std::chrono::seconds(15);

// What the light shows after these writes (report ID first, as written to hidraw).
hid::sim::LightShow Shown(const std::vector<Bytes>& writes) {
    std::vector<hid::sim::RecordedReport> reports;
    for (const Bytes& w : writes) {
        if (w.empty()) continue;
        hid::sim::RecordedReport r;
        r.reportId = w[0];
        r.bytes.assign(w.begin() + 1, w.end());
        reports.push_back(std::move(r));
    }
    return hid::sim::DecodeLightShow(reports);
}

bool ShowsManualGreen(const std::vector<Bytes>& writes) {
    const auto shown = Shown(writes);
    return shown.on && shown.green > 0 && shown.red == 0 && shown.blue == 0;
}

bool ShowsBusyRed(const std::vector<Bytes>& writes) {
    const auto shown = Shown(writes);
    return shown.on && shown.red > 0 && shown.green == 0 && shown.blue == 0;
}

// Whether the routing table has a default route, which the program takes for a reachable network.
bool HasDefaultRoute() {
    std::ifstream in("/proc/net/route");
    std::string iface, destination, rest;
    std::getline(in, rest);
    while (in >> iface >> destination && std::getline(in, rest))
        if (iface != "lo" && destination == "00000000") return true;
    return false;
}

class SignalcastUmockdev : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string hid = "/devices/usb1/0003:" + hex(kMakerVendorId) + ":" + hex(kProduct) + ".0001";
        const std::string nodePath = hid + "/hidraw/hidraw0";
        const std::string record =
            "P: " + nodePath +
            "\nN: hidraw0\nE: DEVNAME=/dev/hidraw0\nE: SUBSYSTEM=hidraw\nA: dev=247:0\n\n"
            "P: " +
            hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + hex(kMakerVendorId) + ":0000" + hex(kProduct) +
            "\nH: report_descriptor=" + kLightDescriptor +
            "\n\nP: /devices/usb1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) << error->message;
        base_ = umockdev_ioctl_base_new();
        node_.attach(base_);
        ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed_, "/dev/hidraw0", base_, &error)) << error->message;
    }
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        g_object_unref(base_);
        g_object_unref(testbed_);
    }

    static std::string hex(std::uint16_t v) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", v);
        return text;
    }

    // The first-run settings of a user past the first run, with the user's own choices on top.
    void writeSettings(const std::function<void(ConfigurationSettings&)>& choices) {
        ConfigurationSettings settings(folder_ / "config" / "signalcast" / "settings.json");
        settings.Settings_WriteDefaultValues(Localizer(Localizer::defaultTable()));
        settings.StoreSettings_ApplicationRunningFirstTime("No");
        choices(settings);
        ASSERT_TRUE(settings.flush());
    }

    void start() {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 ||
                entry.rfind("XDG_STATE_HOME=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("XDG_CONFIG_HOME=" + (folder_ / "config").string());
        env.push_back("XDG_DATA_HOME=" + (folder_ / "data").string());
        env.push_back("XDG_STATE_HOME=" + (folder_ / "state").string());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = SIGNALCAST_BINARY;
        char* argv[] = {program, nullptr};
        ASSERT_EQ(::posix_spawn(&child_, program, nullptr, nullptr, argv, envp.data()), 0);
    }

    // The child's exit status, or -1 when it did not end within the bound.
    int waitForExit(std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            const pid_t done = ::waitpid(child_, &status, WNOHANG);
            if (done == child_) {
                child_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Polls the child's end; waitpid offers no bounded wait of its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::size_t writeCount() { return node_.writes().size(); }
    std::string debugLog() const {
        std::ifstream in(folder_ / "state" / "signalcast" / "OcDebugLog.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempFolder folder_;
    UMockdevTestbed* testbed_ = umockdev_testbed_new();
    UMockdevIoctlBase* base_ = nullptr;
    FakeHidrawNode node_;  // feature reads (the unique ID) answer zeros
    pid_t child_ = -1;
};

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

    ASSERT_EQ(::kill(child_, SIGTERM), 0);
    EXPECT_EQ(waitForExit(kQuitBound), 0);
    EXPECT_FALSE(Shown(node_.writes()).on) << "quit left the light on";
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

    ASSERT_EQ(::kill(child_, SIGTERM), 0);
    EXPECT_EQ(waitForExit(kQuitBound), 0);
    const std::string log = debugLog();
    for (const char* secret : {"refresh-e2e", "access-e2e"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    std::ifstream file(folder_ / "config" / "signalcast" / "settings.json");
    const std::string settingsText(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(settingsText.find("refresh-e2e"), std::string::npos) << "a token in the settings file";
}

}  // namespace
