#pragma once
#include <filesystem>
#include <optional>

// The folder of the application's resources (localisation table, images, web pages): beside the
// installed program's share folder, else the source tree's. Nothing when it does not exist.
std::optional<std::filesystem::path> ResourceFolder();
