#pragma once
#include <filesystem>
#include <string>

// One running application per user where no session bus can tell: an exclusive flock on
// $XDG_RUNTIME_DIR/signalcast.lock or, when that is unset, on $XDG_STATE_HOME/signalcast/signalcast.lock
// (the folder made 0700 when missing; it may be a link, the lock file may not). Held from acquire()
// until this object goes. The kernel drops the lock when the process ends, however it ends, so a
// crash never leaves a stale lock.
class InstanceLock {
public:
    enum class Result {
        Acquired,       // this process holds the lock
        HeldElsewhere,  // another process holds it: an instance is running
        Unavailable,    // no lock could be made here; problem() says why
    };

    // file: the lock file; empty means defaultFile().
    explicit InstanceLock(std::filesystem::path file = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result acquire();
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& file() const { return file_; }

    // The lock file for this user, or empty (with why in problem) when no folder for it can be made.
    static std::filesystem::path defaultFile(std::string* problem = nullptr);
    // defaultFile's rule: in runtimeDir when it is an absolute path, else in stateFolder, made 0700
    // when missing.
    static std::filesystem::path lockFileIn(const char* runtimeDir, const std::filesystem::path& stateFolder,
                                            std::string* problem);

private:
    std::filesystem::path file_;
    std::string problem_;
    int fd_ = -1;
};
