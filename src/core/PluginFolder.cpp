/*
 * Finds the private plug-in folder by reading the running program's path from /proc/self/exe and
 * resolving lib/signalcast beside the parent of the program's folder.
 */
#include "core/PluginFolder.h"

#include <system_error>

std::filesystem::path privatePluginFolderOf(const std::filesystem::path& program) {
    if (program.empty() || !program.has_parent_path()) return {};
    return (program.parent_path() / ".." / "lib" / "signalcast").lexically_normal();
}

std::filesystem::path privatePluginFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return privatePluginFolderOf(self);
}
