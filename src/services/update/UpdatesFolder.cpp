/*
 * Finds, makes and vets the folder for downloaded packages. Its default lies under the XDG data
 * base folder, creation walks the path one component at a time, and a package name must pass a
 * character check before it names a file there.
 */
#include "services/update/UpdatesFolder.h"

#include <sys/stat.h>

#include "core/XdgPaths.h"

namespace fs = std::filesystem;

namespace UpdatesFolder {

fs::path defaultFolder() {
    return xdgBaseFolder("XDG_DATA_HOME", ".local/share") / "OrventConnect" / "Updates";
}

bool create(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // Parents the user does not have yet are made owner-only too; a failure shows below.
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (fs::exists(made, ec)) continue;
        (void)::mkdir(made.c_str(), 0700);
    }
    return fs::is_directory(folder, ec);
}

bool isSafePackageName(std::string_view name) {
    const auto plain = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    // E.g. ".pkg" fails at its first character and "a/b" fails at the slash.
    if (name.empty() || name.size() > 128 || !plain(name.front())) return false;
    for (char c : name.substr(1))
        if (!plain(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

}  // namespace UpdatesFolder
