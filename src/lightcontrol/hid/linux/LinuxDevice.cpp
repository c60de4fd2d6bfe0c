#include "lightcontrol/hid/linux/LinuxDevice.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/DebugLog.h"

namespace hid {

namespace {

// The kernel's largest HID report; a read never returns more.
constexpr std::size_t kMaxReportSize = 16384;
// The size field of a hidraw ioctl request has 14 bits.
constexpr std::size_t kMaxIoctlSize = (1u << 14) - 1;

template <class Fn>
long retryOnInterrupt(Fn fn) {
    long n;
    do {
        n = fn();
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

LinuxDevice::OpenFile::~OpenFile() { ::close(fd); }

LinuxDevice::LinuxDevice(Info info, int fd, int openError) : info_(std::move(info)), openError_(openError) {
    if (fd >= 0) file_ = std::make_shared<OpenFile>(fd);
}

std::shared_ptr<LinuxDevice> LinuxDevice::open(Info info) {
    const int fd = ::open(info.devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int error = fd < 0 ? errno : 0;
    if (fd < 0) {
        sharedDebugLog().WriteToLogFile("HID: cannot open " + info.devnode + ": " + std::strerror(error));
    }
    return std::shared_ptr<LinuxDevice>(new LinuxDevice(std::move(info), fd, error));
}

std::shared_ptr<LinuxDevice> LinuxDevice::adopt(Info info, int fd) {
    return std::shared_ptr<LinuxDevice>(new LinuxDevice(std::move(info), fd, fd < 0 ? EBADF : 0));
}

LinuxDevice::~LinuxDevice() {
    // The manager ends the watch before it lets go of a device; this only covers misuse, since a
    // watched descriptor must never be closed.
    stopWatching();
}

std::shared_ptr<LinuxDevice::OpenFile> LinuxDevice::fileForTransfer(Result& failure) const {
    if (gone_) {
        failure = kDeviceGone;
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    if (!file_) failure = openError_ ? errnoResult(openError_) : kDeviceGone;
    return file_;
}

Result LinuxDevice::setReport(ReportType type, std::uint8_t reportId, std::span<const std::uint8_t> bytes) {
    if (type == ReportType::Input) return errnoResult(EOPNOTSUPP);
    if (bytes.size() + 1 > kMaxIoctlSize) return errnoResult(EMSGSIZE);
    Result failure = kSuccess;
    const auto file = fileForTransfer(failure);
    if (!file) return failure;

    std::vector<std::uint8_t> report(bytes.size() + 1);
    report[0] = reportId;
    std::copy(bytes.begin(), bytes.end(), report.begin() + 1);
    const long n = retryOnInterrupt([&]() -> long {
        if (type == ReportType::Output) return ::write(file->fd, report.data(), report.size());
        return ::ioctl(file->fd, HIDIOCSFEATURE(report.size()), report.data());
    });
    if (n < 0) return errnoResult(errno);
    // A short write sent a different report from the one asked for.
    if (static_cast<std::size_t>(n) != report.size()) return errnoResult(EIO);
    return kSuccess;
}

Result LinuxDevice::getReport(ReportType type, std::uint8_t reportId, std::span<std::uint8_t> buffer,
                              std::size_t& length) {
    length = 0;
    if (buffer.size() + 1 > kMaxIoctlSize) return errnoResult(EMSGSIZE);
    Result failure = kSuccess;
    const auto file = fileForTransfer(failure);
    if (!file) return failure;

    // The kernel reads the report ID from byte 0 and answers with it there, data after it.
    std::vector<std::uint8_t> report(buffer.size() + 1, 0);
    report[0] = reportId;
    const std::size_t size = report.size();
    const unsigned long request = type == ReportType::Feature ? HIDIOCGFEATURE(size)
                                  : type == ReportType::Input ? HIDIOCGINPUT(size)
                                                              : HIDIOCGOUTPUT(size);
    const long n = retryOnInterrupt([&]() -> long { return ::ioctl(file->fd, request, report.data()); });
    if (n < 0) return errnoResult(errno);
    length = std::min(static_cast<std::size_t>(n > 0 ? n - 1 : 0), buffer.size());
    std::copy_n(report.begin() + 1, length, buffer.begin());
    return kSuccess;
}

void LinuxDevice::setInputReportHandler(InputReportHandler handler) {
    std::lock_guard lock(mutex_);
    inputHandler_ = std::move(handler);
}

void LinuxDevice::startWatching(MainLoop& loop, std::function<void()> onGone) {
    if (watch_ != 0 || gone_) return;
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard lock(mutex_);
        file = file_;
    }
    if (!file) return;
    loop_ = &loop;
    onGone_ = std::move(onGone);
    readBuffer_.resize(kMaxReportSize);
    watch_ = loop.watchFd(file->fd, [this] { onReadable(); });
}

void LinuxDevice::stopWatching() {
    if (watch_ == 0) return;
    loop_->unwatchFd(watch_);
    watch_ = 0;
}

void LinuxDevice::markGone() {
    stopWatching();
    gone_ = true;
    std::shared_ptr<OpenFile> last;
    {
        std::lock_guard lock(mutex_);
        last = std::move(file_);
    }
    // last closes the node here unless a transfer still holds it.
}

void LinuxDevice::onReadable() {
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard lock(mutex_);
        file = file_;
    }
    if (!file) return;
    const long n = ::read(file->fd, readBuffer_.data(), readBuffer_.size());
    if (n > 0) {
        InputReportHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = inputHandler_;
        }
        if (handler) handler(std::span<const std::uint8_t>(readBuffer_.data(), static_cast<std::size_t>(n)));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // End of file or a read error: the node has hung up, the device is unplugged.
    sharedDebugLog().WriteToLogFile("HID: " + info_.devnode + " hung up");
    const auto self = shared_from_this();  // onGone may drop the last other reference
    auto onGone = std::move(onGone_);
    onGone_ = nullptr;
    markGone();
    if (onGone) onGone();
}

}  // namespace hid
