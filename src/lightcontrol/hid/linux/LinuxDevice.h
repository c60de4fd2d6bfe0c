#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/MainLoop.h"
#include "lightcontrol/hid/HidDevice.h"

namespace hid {

// One hidraw node (/dev/hidrawN). Transfers may come from any thread; the input watch, its
// hang-up handling and markGone belong to the main thread. Always held in a shared_ptr.
class LinuxDevice final : public Device, public std::enable_shared_from_this<LinuxDevice> {
public:
    struct Info {
        std::string syspath;  // the hidraw node's sysfs path: the device's identity
        std::string devnode;  // /dev/hidrawN
        std::uint32_t vendorId = 0;
        std::uint32_t productId = 0;
        std::uint32_t primaryUsage = 0;
    };

    // Opens info.devnode for reading and writing. When that fails the device still exists and
    // every transfer answers the open's error.
    static std::shared_ptr<LinuxDevice> open(Info info);
    // Wraps a descriptor that is already open; the device owns it from now on.
    static std::shared_ptr<LinuxDevice> adopt(Info info, int fd);

    ~LinuxDevice() override;

    std::string identity() const override { return info_.syspath; }
    std::uint32_t vendorId() const override { return info_.vendorId; }
    std::uint32_t productId() const override { return info_.productId; }
    std::uint32_t primaryUsage() const override { return info_.primaryUsage; }
    Result openResult() const override { return openError_ ? errnoResult(openError_) : kSuccess; }
    const Info& info() const { return info_; }

    // Output reports are written to the node with the report ID byte in front (0 for devices
    // without numbered reports); feature reports go through HIDIOCSFEATURE.
    [[nodiscard]] Result setReport(ReportType type, std::uint8_t reportId,
                                   std::span<const std::uint8_t> bytes) override;
    // Feature (HIDIOCGFEATURE), input or output report; buffer receives the report without the
    // report ID byte the kernel puts in front.
    [[nodiscard]] Result getReport(ReportType type, std::uint8_t reportId, std::span<std::uint8_t> buffer,
                                   std::size_t& length) override;
    void setInputReportHandler(InputReportHandler handler) override;

    // Main thread. Reads input reports whenever the node is readable and hands them to the input
    // handler; a hang-up or read error marks the device gone and then calls onGone once.
    // Does nothing when the node is not open or already watched.
    void startWatching(MainLoop& loop, std::function<void()> onGone);
    // Main thread. Ends the watch; the node stays open for transfers.
    void stopWatching();
    // Main thread. Ends the watch, fails every later transfer with kDeviceGone and closes the node
    // once no transfer is using it.
    void markGone();
    bool isGone() const { return gone_.load(); }

private:
    // The open node, shared with transfers in flight so that it is never closed under them.
    struct OpenFile {
        explicit OpenFile(int f) : fd(f) {}
        ~OpenFile();
        OpenFile(const OpenFile&) = delete;
        OpenFile& operator=(const OpenFile&) = delete;
        const int fd;
    };

    LinuxDevice(Info info, int fd, int openError);
    // The node for one transfer, or null with failure set to the reason.
    std::shared_ptr<OpenFile> fileForTransfer(Result& failure) const;
    void onReadable();

    const Info info_;
    const int openError_;
    std::atomic<bool> gone_{false};

    mutable std::mutex mutex_;
    std::shared_ptr<OpenFile> file_;
    InputReportHandler inputHandler_;

    // Main thread only.
    MainLoop* loop_ = nullptr;
    MainLoop::WatchId watch_ = 0;
    std::function<void()> onGone_;
    std::vector<std::uint8_t> readBuffer_;
};

}  // namespace hid
