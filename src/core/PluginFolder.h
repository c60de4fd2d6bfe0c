#pragma once
#include <filesystem>

// The application's private plug-in folder (the Zoom bridge, the headset SDK):
// <program folder>/../lib/signalcast, the same in the build tree (program in bin/) and when
// installed (<prefix>/bin, <prefix>/lib/signalcast). Never the library search path.

// The folder for the running program; empty when its own path cannot be read.
std::filesystem::path privatePluginFolder();
// The folder for the program at `program` (a path to the executable file).
std::filesystem::path privatePluginFolderOf(const std::filesystem::path& program);
