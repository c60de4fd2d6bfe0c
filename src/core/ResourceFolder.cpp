/*
 * Derives the resource folder as two levels above the default localization table, returned only
 * when it is a directory.
 */
#include "core/ResourceFolder.h"

#include "core/Localizer.h"

std::optional<std::filesystem::path> ResourceFolder() {
    std::error_code ec;
    // The table lies in <resources>/localization/.
    std::filesystem::path folder = Localizer::defaultTable().parent_path().parent_path();
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder;
}
