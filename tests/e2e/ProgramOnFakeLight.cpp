/*
 * A gtest fixture that runs the signalcast program against umockdev fake hidraw lights and reads
 * back what was written to them. SetUp registers light 0 on the testbed. A test then writes
 * settings, starts the child with private XDG folders and the offscreen Qt platform, and can plug
 * further lights while the child runs. waitForExit and quit collect the child's status. TearDown
 * kills any child still running and releases the ioctl bases and the testbed. ShownByWrites and
 * ShowsChannels decode recorded node writes into the look the light would show.
 */
#include "ProgramOnFakeLight.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/ConfigurationSettings.h"
#include "core/Localizer.h"
#include "lightcontrol/DeviceTypeCode.h"

extern char** environ;

namespace {

// Vendor page 0xFF00, usage 1, an 8-byte output report (synthetic).
constexpr const char* kLightDescriptor = "0600FF0901A10115002600FF7508950809029102C0";
constexpr std::uint16_t kProduct = 0x000A;  // a mini light of the maker's range (type 13)

// Gives four upper-case hex digits, as sysfs ids are written: 10 becomes "000A". The 8-byte buffer
// holds the four digits and the terminating NUL.
std::string Hex(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// Light n's hidraw node in the testbed's /sys, without the /sys.
std::string LightNodePath(int n) {
    // The instance suffix is n+1 in hex, so light 0 gets ".0001" and ends in "/hidraw/hidraw0".
    return "/devices/usb1/0003:" + Hex(kMakerVendorId) + ":" + Hex(kProduct) + "." +
           Hex(static_cast<std::uint16_t>(n + 1)) + "/hidraw/hidraw" + std::to_string(n);
}

}  // namespace

// Each write carries the report ID as its first byte, which is split off into reportId. An empty
// write has no ID, so it is skipped rather than read past its end.
hid::sim::LightShow ShownByWrites(const std::vector<FakeHidrawNode::Bytes>& writes) {
    std::vector<hid::sim::RecordedReport> reports;
    for (const FakeHidrawNode::Bytes& w : writes) {
        if (w.empty()) continue;
        hid::sim::RecordedReport r;
        r.reportId = w[0];
        r.bytes.assign(w.begin() + 1, w.end());
        reports.push_back(std::move(r));
    }
    return hid::sim::DecodeLightShow(reports);
}

bool ShowsChannels(const std::vector<FakeHidrawNode::Bytes>& writes, bool red, bool green, bool blue) {
    const auto shown = ShownByWrites(writes);
    // A channel counts as lit at any value above zero, and the light must also be on.
    return shown.on && (shown.red > 0) == red && (shown.green > 0) == green && (shown.blue > 0) == blue;
}

void ProgramOnFakeLight::SetUp() {
    addLight(0, node_, base_);
    // A failed ASSERT inside addLight only returns from addLight, so SetUp checks here to stop the
    // test.
    ASSERT_FALSE(HasFatalFailure());
}

void ProgramOnFakeLight::addLight(int n, FakeHidrawNode& node, UMockdevIoctlBase*& base) {
    const std::string number = std::to_string(n);
    const std::string nodePath = LightNodePath(n);
    // The hid parent is the node path cut just before "/hidraw/".
    const std::string hid = nodePath.substr(0, nodePath.find("/hidraw/"));
    std::string record = "P: " + nodePath + "\nN: hidraw" + number + "\nE: DEVNAME=/dev/hidraw" + number +
                         "\nE: SUBSYSTEM=hidraw\nA: dev=247:" + number + "\n\nP: " + hid +
                         "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + Hex(kMakerVendorId) + ":0000" +
                         Hex(kProduct) + "\nH: report_descriptor=" + kLightDescriptor + "\n";
    // The USB parent comes with the first light.
    if (n == 0) record += "\nP: /devices/usb1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    // The handlers first: a program that lists the devices meanwhile must not open the node
    // before its writes reach them.
    GError* error = nullptr;
    // The base is stored through the reference before the assertions below, so TearDown releases
    // it even when attaching fails.
    base = umockdev_ioctl_base_new();
    node.attach(base);
    ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed_, ("/dev/hidraw" + number).c_str(), base, &error))
        << error->message;
    ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) << error->message;
}

void ProgramOnFakeLight::plugLight(FakeHidrawNode& node) {
    // Slot 0 belongs to SetUp's light, so the first plugged light becomes hidraw1.
    const int n = static_cast<int>(pluggedBases_.size()) + 1;
    UMockdevIoctlBase* base = nullptr;
    addLight(n, node, base);
    if (base) pluggedBases_.push_back(base);
    ASSERT_FALSE(HasFatalFailure());
    // The "add" uevent is sent only after the record exists, so a running program that reacts to
    // it finds the device.
    umockdev_testbed_uevent(testbed_, ("/sys" + LightNodePath(n)).c_str(), "add");
}

void ProgramOnFakeLight::TearDown() {
    // child_ is -1 once waitForExit has reaped the child, so an already-ended program is not
    // signalled again.
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (base_) g_object_unref(base_);
    for (UMockdevIoctlBase* base : pluggedBases_) g_object_unref(base);
    g_object_unref(testbed_);
}

void ProgramOnFakeLight::writeSettings(const std::function<void(ConfigurationSettings&)>& choices) {
    ConfigurationSettings settings(folder_ / "config" / "signalcast" / "settings.json");
    settings.Settings_WriteDefaultValues(Localizer(Localizer::defaultTable()));
    settings.StoreSettings_ApplicationRunningFirstTime("No");
    choices(settings);
    ASSERT_TRUE(settings.flush());
}

void ProgramOnFakeLight::start(std::vector<std::string> wrapper) {
    std::vector<std::string> env;
    // Inherited XDG and QT_QPA_PLATFORM entries are dropped so the four set below are the only
    // ones. rfind at position 0 tests for a prefix.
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
    // The binary goes last, so a wrapper command comes first and gets the program as its final
    // argument. posix_spawn does no PATH search, so argv[0] must be a path.
    wrapper.push_back(SIGNALCAST_BINARY);
    std::vector<char*> argv;
    for (auto& a : wrapper) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&child_, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
}

int ProgramOnFakeLight::waitForExit(std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t done = ::waitpid(child_, &status, WNOHANG);
        if (done == child_) {
            child_ = -1;
            // A signal death maps to 128 plus the signal number, so SIGKILL gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Polls the child's end; waitpid offers no bounded wait of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child is left in child_ so that TearDown still kills it.
    return -1;
}

void ProgramOnFakeLight::quit() {
    ASSERT_EQ(::kill(child_, SIGTERM), 0);
    EXPECT_EQ(waitForExit(kQuitBound), 0);
}

std::string ProgramOnFakeLight::debugLog() const {
    std::ifstream in(folder_ / "state" / "signalcast" / "OcDebugLog.txt");
    // A missing log file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
