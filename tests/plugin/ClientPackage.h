#pragma once
#include <filesystem>
#include <string>

// Writes a package folder as the plug-in reads one: Contents/Info.plist with the version (also
// as the short version), the identifier and the executable's name, and an empty Contents/bin.
void WriteClientPackage(const std::filesystem::path& package, const std::string& version,
                        const std::string& identifier, const std::string& executable = "zoomclient");
