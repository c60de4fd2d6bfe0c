#include "core/DebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/ProcessWide.h"
#include "core/SharedLocks.h"
#include "core/SystemLog.h"
#include "core/XdgPaths.h"

namespace fs = std::filesystem;

DebugLog::DebugLog(fs::path folder) : folder_(std::move(folder)) {}

fs::path DebugLog::defaultFolder() {
    return xdgBaseFolder("XDG_DATA_HOME", ".local/share") / "OrventConnect";
}

fs::path DebugLog::logFolder() const { return folder_.empty() ? defaultFolder() : folder_; }

fs::path DebugLog::logFile() const { return logFolder() / "OcDebugLog.txt"; }

void DebugLog::DeleteLogFile() {
    std::error_code ec;
    if (!fs::is_directory(logFolder(), ec)) return;
    const fs::path file = logFile();
    // Only a file (or a stray link) goes; a folder that happens to bear the name stays.
    if (fs::is_directory(fs::symlink_status(file, ec))) return;
    fs::remove(file, ec);
}

void DebugLog::CreateLogFile() {
    std::error_code ec;
    const fs::path folder = logFolder();
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) sharedSystemLog().write("Error: Create folder failed " + folder.string());
    }
    // An existing file is opened too, to make it owner-only whatever mode it had before.
    const int fd = ::open(logFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        (void)::fchmod(fd, 0600);
        ::close(fd);
    }
}

bool DebugLog::CheckIfLogFileExists() {
    std::error_code ec;
    return fs::is_directory(logFolder(), ec) && fs::exists(logFile(), ec);
}

void DebugLog::WriteToLogFile(std::string_view message) {
    std::lock_guard lock(mutexWriteToLogFile);
    if (!CheckIfLogFileExists()) CreateLogFile();
    std::string line(message);
    line += '\n';
    const int fd = ::open(logFile().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    // A file left by someone else or an older run may be open to others.
    (void)::fchmod(fd, 0600);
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

std::shared_ptr<DebugLog> DebugLog::createShared() { return std::make_shared<DebugLog>(); }

DebugLog& sharedDebugLog() { return ProcessWide<DebugLog>::get(); }
