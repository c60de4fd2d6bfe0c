#include "core/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/ProcessWide.h"
#include "core/SharedLocks.h"
#include "core/SystemLog.h"
#include "core/XdgPaths.h"

namespace fs = std::filesystem;

namespace {

// "yyyy-MM-dd HH:mm:ss.zzz " in local time.
std::string TimeStamp() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%.*s.%03d ", static_cast<int>(n), text, static_cast<int>(millis));
    return stamp;
}

}  // namespace

DebugLog::DebugLog(fs::path folder, std::uintmax_t capBytes)
    : folder_(std::move(folder)), capBytes_(capBytes) {}

fs::path DebugLog::defaultFolder() { return xdgBaseFolder("XDG_STATE_HOME", ".local/state") / "signalcast"; }

fs::path DebugLog::logFolder() const { return folder_.empty() ? defaultFolder() : folder_; }

fs::path DebugLog::logFile() const { return logFolder() / "OcDebugLog.txt"; }

fs::path DebugLog::previousLogFile() const { return logFolder() / "OcDebugLog.txt.1"; }

void DebugLog::holdMessages() {
    std::lock_guard lock(mutexWriteToLogFile);
    holding_ = true;
}

void DebugLog::DeleteLogFile() {
    std::error_code ec;
    if (!fs::is_directory(logFolder(), ec)) return;
    for (const fs::path& file : {logFile(), previousLogFile()}) {
        // Only a file (or a stray link) goes; a folder, pipe or device that bears the name stays.
        const fs::file_type type = fs::symlink_status(file, ec).type();
        if (type != fs::file_type::regular && type != fs::file_type::symlink) continue;
        fs::remove(file, ec);
    }
}

void DebugLog::CreateLogFile() {
    std::lock_guard lock(mutexWriteToLogFile);
    createLocked();
    if (!holding_) return;
    holding_ = false;
    for (const auto& line : held_) appendLocked(line);
    held_.clear();
}

void DebugLog::createLocked() {
    std::error_code ec;
    const fs::path folder = logFolder();
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            sharedSystemLog().write("Error: Create folder failed " + folder.string());
    }
    // An existing file is opened too, to make it owner-only whatever mode it had before.
    const int fd = openLog(O_CREAT);
    if (fd >= 0) ::close(fd);
}

// Opens the log for appending: never blocks, follows no link, and gives only a regular file (a
// pipe or device at the path is left alone and said once on standard error).
int DebugLog::openLog(int extraFlags) {
    const int fd = ::open(logFile().c_str(),
                          O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | extraFlags, 0600);
    if (fd < 0) {
        if (errno == ENXIO && !toldNotRegular_.exchange(true))
            std::fprintf(stderr, "signalcast: %s is not a regular file; the debug log is not written\n",
                         logFile().c_str());
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!toldNotRegular_.exchange(true))
            std::fprintf(stderr, "signalcast: %s is not a regular file; the debug log is not written\n",
                         logFile().c_str());
        return -1;
    }
    // A file left by someone else or an older run may be open to others.
    (void)::fchmod(fd, 0600);
    return fd;
}

bool DebugLog::CheckIfLogFileExists() {
    std::error_code ec;
    return fs::is_directory(logFolder(), ec) && fs::exists(logFile(), ec);
}

void DebugLog::WriteToLogFile(std::string_view message) {
    std::string line = TimeStamp();
    line += message;
    line += '\n';
    std::lock_guard lock(mutexWriteToLogFile);
    if (holding_) {
        held_.push_back(std::move(line));
        return;
    }
    appendLocked(line);
}

void DebugLog::appendLocked(const std::string& line) {
    if (!CheckIfLogFileExists()) createLocked();
    const int fd = rotateIfFull(openLog(0), line.size());
    if (fd < 0) return;
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

int DebugLog::rotateIfFull(int fd, std::size_t lineSize) {
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fd;
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // An empty file takes any line, however long: the log never stops on one huge message.
    if (size == 0 || size + lineSize <= capBytes_) return fd;
    ::close(fd);
    // rename replaces the file moved aside before and, for a link at the path, moves the link.
    if (::rename(logFile().c_str(), previousLogFile().c_str()) != 0) {
        if (!toldNotMoved_.exchange(true))
            sharedSystemLog().write("Error: the full debug log could not be moved aside: " +
                                    logFile().string());
        return -1;
    }
    return openLog(O_CREAT);
}

std::shared_ptr<DebugLog> DebugLog::createShared() { return std::make_shared<DebugLog>(); }

DebugLog& sharedDebugLog() { return ProcessWide<DebugLog>::get(); }
