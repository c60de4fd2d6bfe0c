// The Linux backend against fake sysfs devices, hidraw nodes and uevents (runs under
// umockdev-wrapper). umockdev answers writes and ioctls on its own thread.
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/hid/linux/LinuxBackend.h"
#include "support/umockdev/FakeHidrawNode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Synthetic descriptors. Vendor page 0xFF00, usage 1, one application collection with an 8-byte
// output report.
constexpr const char* kLightDescriptor = "0600FF0901A10115002600FF7508950809029102C0";
// Consumer page, usage 5 (headset).
constexpr const char* kHeadsetDescriptor = "050C0905A101C0";

// IDs given to the fake nodes; openManager pairs each vendor and product with a required usage.
constexpr std::uint32_t kLightVendor = 0x2C0D;
constexpr std::uint32_t kLightProduct = 0x000A;
constexpr std::uint32_t kHeadsetVendor = 0x0D8C;
constexpr std::uint32_t kHeadsetProduct = 0x0031;

// Devices are built in a umockdev testbed before or after the manager opens. The backend is bound
// to the manual loop, so callbacks happen only when a test runs the loop.
class LinuxManagerUmockdevTest : public ::testing::Test {
protected:
    ~LinuxManagerUmockdevTest() override {
        // The manager goes first, while the testbed and ioctl handlers it may still use are alive;
        // the bases and the testbed are then released with g_object_unref.
        manager_.reset();
        for (auto* base : bases_) g_object_unref(base);
        g_object_unref(testbed_);
    }

    // Adds a hidraw node /dev/hidraw<n> under a hid device of the given IDs on USB bus <bus>;
    // returns the node's sysfs path.
    std::string addNode(int n, int bus, std::uint32_t vendor, std::uint32_t product, const char* descriptor) {
        char hid[96];
        // The hid folder name is bus:vendor:product.instance in four-digit hex, with the bus fixed
        // at 3 and instance n+1. For example, n=1 with the light IDs gives 0003:2C0D:000A.0002.
        // The bus argument only names the usb folder.
        std::snprintf(hid, sizeof hid, "/devices/usb%d/%04X:%04X:%04X.%04X", bus, 3u, vendor, product,
                      static_cast<unsigned>(n + 1));
        const std::string node = std::string(hid) + "/hidraw/hidraw" + std::to_string(n);
        char hidId[64];
        // Eight hex digits per ID, the form parseHidId accepts, for example
        // 0003:00002C0D:0000000A.
        std::snprintf(hidId, sizeof hidId, "0003:%08X:%08X", vendor, product);
        // Three umockdev records: the hidraw node with its device name, its parent hid device
        // carrying HID_ID and the descriptor as a hex attribute, and the USB device above it.
        const std::string record =
            "P: " + node + "\nN: hidraw" + std::to_string(n) + "\nE: DEVNAME=/dev/hidraw" +
            std::to_string(n) + "\nE: SUBSYSTEM=hidraw\nA: dev=247:" + std::to_string(n) + "\n\n" +
            "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=" + hidId + "\nH: report_descriptor=" + descriptor +
            "\n\n" + "P: /devices/usb" + std::to_string(bus) + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
        GError* error = nullptr;
        EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
            << (error ? error->message : "");
        g_clear_error(&error);

        // recorders_ holds unique_ptrs, so this reference stays valid when the vector grows, and
        // recorders_[n] is node n's fake.
        auto& recorder = *recorders_.emplace_back(std::make_unique<FakeHidrawNode>());
        UMockdevIoctlBase* base = umockdev_ioctl_base_new();
        recorder.attach(base);
        const std::string devnode = "/dev/hidraw" + std::to_string(n);
        // Attaching the handler makes writes and ioctls on /dev/hidraw<n> reach this node's
        // recorder.
        EXPECT_TRUE(umockdev_testbed_attach_ioctl(testbed_, devnode.c_str(), base, &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        bases_.push_back(base);
        // The testbed roots sysfs at /sys; this full path is what the manager reports as the
        // device's identity.
        return "/sys" + node;
    }

    void openManager() {
        manager_ = backend_.createManager();
        ASSERT_TRUE(manager_);
        // Only a vendor, product and usage triple that matches exactly is listed: the light with
        // usage 1 and the headset with usage 5.
        manager_->setMatching({{kLightVendor, kLightProduct, 1}, {kHeadsetVendor, kHeadsetProduct, 5}});
        manager_->setMatchedCallback([this](const auto& d) { matched_.push_back(d); });
        manager_->setRemovedCallback([this](const auto& d) { removed_.push_back(d); });
        ASSERT_EQ(manager_->open(), hid::kSuccess);
    }

    std::vector<std::string> listedIdentities() const {
        std::vector<std::string> ids;
        for (const auto& d : manager_->copyDevices()) ids.push_back(d->identity());
        return ids;
    }

    UMockdevTestbed* testbed_ = umockdev_testbed_new();
    std::vector<UMockdevIoctlBase*> bases_;
    std::vector<std::unique_ptr<FakeHidrawNode>> recorders_;
    VirtualClock clock_;
    ManualMainLoop loop_{clock_};
    hid::LinuxBackend backend_{loop_};
    std::unique_ptr<hid::Manager> manager_;
    std::vector<std::shared_ptr<hid::Device>> matched_;
    std::vector<std::shared_ptr<hid::Device>> removed_;
};

TEST_F(LinuxManagerUmockdevTest, AttachedLightsAreListedAtOpenAndAnnouncedOnceWhenTheLoopRuns) {
    const auto headset = addNode(0, 2, kHeadsetVendor, kHeadsetProduct, kHeadsetDescriptor);
    const auto light = addNode(1, 1, kLightVendor, kLightProduct, kLightDescriptor);
    // Right IDs but the wrong usage, and a device nobody asked for.
    addNode(2, 3, kHeadsetVendor, kHeadsetProduct, kLightDescriptor);
    addNode(3, 4, 0x046D, 0xC52B, kLightDescriptor);

    openManager();
    const auto devices = manager_->copyDevices();
    // The light sits under /devices/usb1 and the headset under /devices/usb2, so the light comes
    // first even though the headset is node 0.
    ASSERT_EQ(listedIdentities(), (std::vector<std::string>{light, headset}));  // by sysfs path
    EXPECT_EQ(devices[0]->vendorId(), kLightVendor);
    EXPECT_EQ(devices[0]->productId(), kLightProduct);
    EXPECT_EQ(devices[0]->primaryUsage(), 1u);
    EXPECT_EQ(devices[1]->vendorId(), kHeadsetVendor);
    EXPECT_EQ(devices[1]->productId(), kHeadsetProduct);
    EXPECT_EQ(devices[1]->primaryUsage(), 5u);
    EXPECT_TRUE(matched_.empty());  // not before the loop runs

    // A single pass delivers both announcements in list order, and the second pass shows they were
    // not queued twice.
    loop_.runPending();
    ASSERT_EQ(matched_.size(), 2u);
    EXPECT_EQ(matched_[0], devices[0]);
    EXPECT_EQ(matched_[1], devices[1]);
    loop_.runPending();
    EXPECT_EQ(matched_.size(), 2u);
    EXPECT_TRUE(removed_.empty());
}

TEST_F(LinuxManagerUmockdevTest, PlugAndUnplugReachTheCallbacks) {
    const auto second = addNode(0, 2, kLightVendor, kLightProduct, kLightDescriptor);
    openManager();
    loop_.runPending();
    ASSERT_EQ(matched_.size(), 1u);

    // A stranger's arrival comes first and must be passed over.
    const auto stranger = addNode(1, 3, 0x046D, 0xC52B, kLightDescriptor);
    // The add uevent for the unmatched device arrives first; the manager must skip it and still
    // match the light that arrives after it.
    umockdev_testbed_uevent(testbed_, stranger.c_str(), "add");
    const auto first = addNode(2, 1, kLightVendor, kLightProduct, kLightDescriptor);
    umockdev_testbed_uevent(testbed_, first.c_str(), "add");
    // runUntil is needed because uevents reach the manager only through the loop.
    ASSERT_TRUE(loop_.runUntil([&] { return matched_.size() == 2; }));
    EXPECT_EQ(matched_[1]->identity(), first);
    // first sits on usb1 and so is listed ahead of second on usb2, although it arrived later.
    EXPECT_EQ(listedIdentities(), (std::vector<std::string>{first, second}));

    umockdev_testbed_uevent(testbed_, first.c_str(), "remove");
    ASSERT_TRUE(loop_.runUntil([&] { return removed_.size() == 1; }));
    // The removed callback gets the same object that the matched callback was given.
    EXPECT_EQ(removed_[0], matched_[1]);
    EXPECT_EQ(listedIdentities(), (std::vector<std::string>{second}));
    const Bytes report(8, 0);
    // After removal, a write through the removed object reports the device as gone.
    EXPECT_TRUE(hid::isDeviceGone(removed_[0]->setReport(hid::ReportType::Output, 0, report)));
    // Removal must not trigger another match.
    EXPECT_EQ(matched_.size(), 2u);
}

TEST_F(LinuxManagerUmockdevTest, ReportsAreWrittenToTheNodeWithTheReportIdInFront) {
    addNode(0, 1, kLightVendor, kLightProduct, kLightDescriptor);
    openManager();
    loop_.runPending();  // the node's watch must not mistake it for unplugged
    const auto devices = manager_->copyDevices();
    ASSERT_EQ(devices.size(), 1u);

    const Bytes light = {0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x02, 0x00};
    // Both writes get the report ID as their first byte: 8 bytes with ID 0 become 9 bytes, and 15
    // bytes with ID 5 become 16 bytes.
    ASSERT_EQ(devices[0]->setReport(hid::ReportType::Output, 0, light), hid::kSuccess);
    const Bytes headset = {0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x02, 0x01, 0, 0, 0, 0};
    ASSERT_EQ(devices[0]->setReport(hid::ReportType::Output, 5, headset), hid::kSuccess);

    // A snapshot of everything the fake node received, in order.
    const auto writes = recorders_[0]->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (Bytes{0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x02, 0x00}));
    EXPECT_EQ(writes[1], (Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x02, 0x01, 0, 0, 0, 0}));
}

TEST_F(LinuxManagerUmockdevTest, FeatureReportReturnsTheUniqueIdWithoutTheReportIdByte) {
    addNode(0, 1, kLightVendor, kLightProduct, kLightDescriptor);
    // Report ID 0, then 1781000001 big-endian.
    recorders_[0]->setFeatureAnswer({0x00, 0x6A, 0x27, 0xE7, 0x41});
    openManager();
    const auto devices = manager_->copyDevices();
    ASSERT_EQ(devices.size(), 1u);

    std::array<std::uint8_t, 9> buffer{};
    std::size_t length = 0;
    // The device requests feature report 0. The fake answers with five bytes: the ID byte, then
    // the four value bytes.
    ASSERT_EQ(devices[0]->getReport(hid::ReportType::Feature, 0, buffer, length), hid::kSuccess);
    EXPECT_EQ(length, 9u);
    // The ID byte is stripped, so buffer[0..3] hold 0x6A, 0x27, 0xE7, 0x41, which read big-endian
    // give 1781000001.
    const std::uint32_t id = std::uint32_t(buffer[0]) << 24 | std::uint32_t(buffer[1]) << 16 |
                             std::uint32_t(buffer[2]) << 8 | buffer[3];
    EXPECT_EQ(id, 1781000001u);
    // Exactly one feature request was made, and it asked for ID 0.
    EXPECT_EQ(recorders_[0]->featureRequestIds(), (std::vector<std::uint8_t>{0}));
}

}  // namespace

namespace {

TEST_F(LinuxManagerUmockdevTest, ClosedOrDestroyedManagersAnnounceNothing) {
    const auto light = addNode(0, 1, kLightVendor, kLightProduct, kLightDescriptor);
    openManager();
    // close empties the list at once and also drops the announcement that open queued.
    manager_->close();
    EXPECT_TRUE(manager_->copyDevices().empty());
    loop_.runPending();
    EXPECT_TRUE(matched_.empty());  // the announcement queued by open is dropped

    // Open again: the light is listed and announced once more; a manager destroyed before the
    // loop runs leaves nothing behind for it.
    ASSERT_EQ(manager_->open(), hid::kSuccess);
    loop_.runPending();
    ASSERT_EQ(matched_.size(), 1u);
    EXPECT_EQ(matched_[0]->identity(), light);
    const auto handedOut = matched_[0];

    manager_->close();
    ASSERT_EQ(manager_->open(), hid::kSuccess);
    // Destroying the manager before the loop runs must leave no announcement or removal behind
    // that could reach the callbacks.
    manager_.reset();
    loop_.runPending();
    EXPECT_EQ(matched_.size(), 1u);
    EXPECT_TRUE(removed_.empty());

    // A device handed out before close keeps its node.
    const Bytes report(8, 0);
    // The object handed out earlier still writes successfully after its manager was closed and
    // destroyed.
    EXPECT_EQ(handedOut->setReport(hid::ReportType::Output, 0, report), hid::kSuccess);
}

}  // namespace
