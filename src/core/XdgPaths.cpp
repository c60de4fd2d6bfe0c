#include "core/XdgPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

std::filesystem::path userHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // Never a shared folder such as /tmp: the user's entry in the password database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && *found->pw_dir) return found->pw_dir;
    return {};
}

std::filesystem::path xdgBaseFolder(const char* variable, const char* homeFallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const std::filesystem::path home = userHomeFolder();
    // Without any home the folder is relative to the working folder: still private to this user's runs.
    return home.empty() ? std::filesystem::path(homeFallback) : home / homeFallback;
}
