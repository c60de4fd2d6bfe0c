#pragma once
#include <filesystem>

// The user's home folder: $HOME when set and not empty, else the user's entry in the password
// database; empty when neither gives one.
std::filesystem::path userHomeFolder();

// A user's base folder per the XDG rules: the variable when it holds an absolute path, else the
// home folder followed by the fallback (e.g. ".config", ".local/share").
std::filesystem::path xdgBaseFolder(const char* variable, const char* homeFallback);
