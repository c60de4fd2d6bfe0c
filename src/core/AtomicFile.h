#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string_view>

// Replaces the file at path with data so that a reader sees the old file or the whole new one:
// a temporary file beside it, written, flushed and given `mode`, then renamed over it. A folder at
// path is never touched. The parent folder must exist. False with errno set.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data, mode_t mode = 0600);
