#pragma once
#include <filesystem>

// A user's base folder per the XDG rules: the variable when it holds an absolute path, else
// $HOME followed by the fallback (e.g. ".config", ".local/share").
std::filesystem::path xdgBaseFolder(const char* variable, const char* homeFallback);
