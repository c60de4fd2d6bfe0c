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

// A folder under the shared /tmp is used only when it is a real folder of this user's that
// nobody else may enter: another user could otherwise hold the lock and keep us from starting.
bool IsPrivateFolder(const fs::path& folder, std::string* problem) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (problem) *problem = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (problem) *problem = folder.string() + " is not a private folder of this user";
        return false;
    }
    return true;
}

}  // namespace

InstanceLock::InstanceLock(fs::path file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

fs::path InstanceLock::defaultFile(std::string* problem) {
    const char* tmp = std::getenv("TMPDIR");
    return lockFileIn(std::getenv("XDG_RUNTIME_DIR"), tmp && *tmp == '/' ? fs::path(tmp) : fs::path("/tmp"),
                      DebugLog::defaultFolder(), problem);
}

fs::path InstanceLock::lockFileIn(const char* runtimeDir, const fs::path& sharedTmp,
                                  const fs::path& stateFolder, std::string* problem) {
    if (runtimeDir && *runtimeDir == '/') return fs::path(runtimeDir) / kFileName;
    const fs::path folder = sharedTmp / ("signalcast-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateFolder(folder, problem)) return folder / kFileName;
    } else if (problem) {
        *problem = folder.string() + ": " + std::strerror(errno);
    }
    // Whoever made the place under tmp could hold the lock there or leave it free at will; the
    // state folder is under the user's home, where nobody else makes anything.
    std::error_code ec;
    fs::create_directories(stateFolder.parent_path(), ec);
    if (::mkdir(stateFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (problem) *problem += "; " + stateFolder.string() + ": " + std::strerror(errno);
        return {};
    }
    return stateFolder / kFileName;
}

InstanceLock::Result InstanceLock::acquire() {
    if (fd_ >= 0) return Result::Acquired;
    if (file_.empty()) file_ = defaultFile(&problem_);
    if (file_.empty()) return Result::Unavailable;
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        problem_ = file_.string() + ": " + std::strerror(errno);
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
