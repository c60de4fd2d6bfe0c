#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/DebugLog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "signalcast.lock";

}  // namespace

InstanceLock::InstanceLock(fs::path file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

fs::path InstanceLock::defaultFile(std::string* problem) {
    return lockFileIn(std::getenv("XDG_RUNTIME_DIR"), DebugLog::defaultFolder(), problem);
}

fs::path InstanceLock::lockFileIn(const char* runtimeDir, const fs::path& stateFolder, std::string* problem) {
    if (runtimeDir && *runtimeDir == '/') return fs::path(runtimeDir) / kFileName;
    // Never a place under the shared tmp: whoever else may make or remove things there could move
    // the lock between two starts. The state folder is under the user's home.
    std::error_code ec;
    if (stateFolder.has_parent_path()) fs::create_directories(stateFolder.parent_path(), ec);
    if (!ec && ::mkdir(stateFolder.c_str(), 0700) != 0 && errno != EEXIST)
        ec = std::error_code(errno, std::generic_category());
    if (ec) {
        if (problem) *problem = stateFolder.string() + ": " + ec.message();
        return {};
    }
    return stateFolder / kFileName;
}

InstanceLock::Result InstanceLock::acquire() {
    if (fd_ >= 0) return Result::Acquired;
    if (file_.empty()) file_ = defaultFile(&problem_);
    if (file_.empty()) return Result::Unavailable;
    // The folder is the user's own and may be a link, as for the settings and the debug log; the
    // lock file in it is opened without following a link.
    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        problem_ = folder.string() + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    const int fd =
        ::openat(dir, file_.filename().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    const int openError = errno;
    ::close(dir);
    if (fd < 0) {
        problem_ = file_.string() + ": " + std::strerror(openError);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Result::HeldElsewhere;
        problem_ = file_.string() + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    fd_ = fd;
    return Result::Acquired;
}
