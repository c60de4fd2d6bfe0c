#pragma once
#include <filesystem>
#include <string_view>

// The folder downloaded installer packages live in: "Updates" in the application's data folder
// ($XDG_DATA_HOME/OrventConnect/Updates).
namespace UpdatesFolder {

std::filesystem::path defaultFolder();

// Makes the folder (owner-only) with any missing parents; an existing folder is used unchanged.
// False when no folder is there afterwards (e.g. a plain file bears its name).
[[nodiscard]] bool create(const std::filesystem::path& folder);

// A package name may only be a plain file name: a letter or digit, then up to 127 letters, digits,
// dots, underscores or hyphens. Anything else could leave the folder or hide the file.
bool isSafePackageName(std::string_view name);

}  // namespace UpdatesFolder
