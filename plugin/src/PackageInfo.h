#pragma once
#include <filesystem>
#include <optional>
#include <string>

// A package is a folder whose Contents/Info.plist names its version, identifier and executable;
// the executable runs as Contents/bin/<CFBundleExecutable>.
struct PackageInfo {
    std::string version;       // CFBundleVersion
    std::string identifier;    // CFBundleIdentifier
    std::string executable;    // CFBundleExecutable
    std::string shortVersion;  // CFBundleShortVersionString, empty when absent

    // Nothing when the folder is not a package.
    static std::optional<PackageInfo> read(const std::filesystem::path& package);
    static std::filesystem::path infoPlist(const std::filesystem::path& package);
    std::filesystem::path executablePath(const std::filesystem::path& package) const;
};

// A string value of a property-list file's top-level dictionary.
std::optional<std::string> PropertyListString(const std::filesystem::path& file, const char* key);
// Sets a string value in a property-list file's top-level dictionary, keeping its format, and
// replaces the file atomically. False when the file is not such a property list.
bool SetPropertyListString(const std::filesystem::path& file, const char* key, const std::string& value);
