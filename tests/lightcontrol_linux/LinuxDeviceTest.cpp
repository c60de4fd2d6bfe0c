/*
 * Tests a hidraw device object built by adopting one end of a local seqpacket socket pair, so the
 * test reads what the device writes and writes the input the device should read. SetUp makes a
 * fresh pair for each test and keeps the other end as peer_. Closing that end is how a test makes
 * the device see a hang-up. Input reaches the handler only while the manual main loop runs, and
 * TearDown stops the device's watch before the peer is closed.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "core/ManualMainLoop.h"
#include "core/VirtualClock.h"
#include "lightcontrol/hid/linux/LinuxDevice.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A device over one end of a packet socket: the test plays the kernel on the other end.
class LinuxDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        // SEQPACKET keeps message boundaries, so each send arrives as one report and each recv
        // returns exactly one write.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        peer_ = fds[1];
        device_ = hid::LinuxDevice::adopt({"/sys/devices/test/hidraw/hidraw7", "/dev/hidraw7", 0x1130, 1, 3},
                                          fds[0]);
    }
    void TearDown() override {
        // The watch is stopped first because the gone callback in the hang-up test captures that
        // test's locals by reference, and closing the peer afterwards must not reach it.
        if (device_) device_->stopWatching();
        closePeer();
    }
    void closePeer() {
        // Setting -1 makes a second call do nothing, as when TearDown runs after a test already
        // closed the peer.
        if (peer_ >= 0) ::close(peer_);
        peer_ = -1;
    }
    Bytes receive() {
        std::array<std::uint8_t, 256> buffer{};
        // MSG_DONTWAIT makes recv on an empty socket return -1 at once, which yields empty Bytes,
        // the value the gone test expects.
        const ssize_t n = ::recv(peer_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        return n > 0 ? Bytes(buffer.begin(), buffer.begin() + n) : Bytes{};
    }
    void send(const Bytes& report) {
        ASSERT_EQ(::send(peer_, report.data(), report.size(), 0), ssize_t(report.size()));
    }

    VirtualClock clock_;
    ManualMainLoop loop_{clock_};
    int peer_ = -1;
    std::shared_ptr<hid::LinuxDevice> device_;
};

TEST_F(LinuxDeviceTest, OutputReportsGoOutWithTheReportIdInFront) {
    const Bytes light = {0x10, 0x20, 0x30, 0x40, 0x00, 0x05, 0x01, 0x02};
    ASSERT_EQ(device_->setReport(hid::ReportType::Output, 0, light), hid::kSuccess);
    // Report ID 0 is still sent as a leading 0x00 byte, so 8 payload bytes go out as 9.
    EXPECT_EQ(receive(), (Bytes{0x00, 0x10, 0x20, 0x30, 0x40, 0x00, 0x05, 0x01, 0x02}));

    ASSERT_EQ(device_->setReport(hid::ReportType::Output, 5, Bytes{0xAA, 0xBB}), hid::kSuccess);
    EXPECT_EQ(receive(), (Bytes{0x05, 0xAA, 0xBB}));
}

TEST_F(LinuxDeviceTest, InputReportsReachTheHandlerAndAHangUpEndsTheDeviceOnce) {
    std::vector<Bytes> reports;
    device_->setInputReportHandler(
        [&](std::span<const std::uint8_t> r) { reports.emplace_back(r.begin(), r.end()); });
    int goneCalls = 0;
    device_->startWatching(loop_, [&] { ++goneCalls; });

    send({0x01, 0x02, 0x03});
    send({0x04});
    ASSERT_TRUE(loop_.runUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0], (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(reports[1], (Bytes{0x04}));
    EXPECT_EQ(goneCalls, 0);

    // Closing the peer is the hang-up. The extra runPending after the first callback shows the
    // callback is not delivered a second time.
    closePeer();
    ASSERT_TRUE(loop_.runUntil([&] { return goneCalls > 0; }));
    loop_.runPending();
    EXPECT_EQ(goneCalls, 1);
    EXPECT_TRUE(device_->isGone());
    const auto result = device_->setReport(hid::ReportType::Output, 0, Bytes{1});
    EXPECT_TRUE(hid::isDeviceGone(result));
}

TEST_F(LinuxDeviceTest, FailuresMapToCodesApartFromTheLibrarysOwn) {
    // A socket does not know the hidraw feature request: a plain error, not an unplug.
    std::array<std::uint8_t, 8> buffer{};
    // Starts at 99 so the test proves a failed read resets it to 0.
    std::size_t length = 99;
    const auto notHidraw = device_->getReport(hid::ReportType::Feature, 0, buffer, length);
    EXPECT_EQ(notHidraw, hid::errnoResult(ENOTTY));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(hid::isDeviceGone(notHidraw));

    // A node that vanished before it could be opened counts as unplugged.
    auto missing = hid::LinuxDevice::open({"/sys/devices/none", "/dev/signalcast-no-such-hidraw", 1, 2, 3});
    // open hands back a device object even though the node is missing; the ENOENT shows up on the
    // first transfer and counts as gone.
    const auto vanished = missing->setReport(hid::ReportType::Output, 0, Bytes{1});
    EXPECT_EQ(vanished, hid::errnoResult(ENOENT));
    EXPECT_TRUE(hid::isDeviceGone(vanished));

    for (const auto code : {notHidraw, vanished, hid::kDeviceGone}) {
        EXPECT_NE(code, 0xE00002C0u);
        EXPECT_NE(code, 0xE00002C2u);
    }
}

TEST_F(LinuxDeviceTest, AGoneDeviceFailsEveryTransfer) {
    device_->markGone();
    std::array<std::uint8_t, 4> buffer{};
    std::size_t length = 0;
    EXPECT_EQ(device_->setReport(hid::ReportType::Output, 0, Bytes{1}), hid::kDeviceGone);
    EXPECT_EQ(device_->getReport(hid::ReportType::Feature, 0, buffer, length), hid::kDeviceGone);
    EXPECT_EQ(receive(), Bytes{});
}

}  // namespace
