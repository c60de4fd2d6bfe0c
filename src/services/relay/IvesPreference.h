#pragma once
#include <filesystem>
#include <optional>
#include <string>

// What the video-relay client's preference file (a property list) holds for us.
struct IvesPreference {
    std::string logExcerpt;                 // the file's length and first bytes, for the log
    std::optional<std::string> protocolId;  // its top-level "IVESProtocolId" string, if any
};

// Reads the file in either property-list format; nothing when it cannot be read, does not
// parse or is refused as hostile (too large, nested too deep, a text holding NUL), with the
// reason in *why.
std::optional<IvesPreference> ReadIvesPreference(const std::filesystem::path& file,
                                                 std::string* why = nullptr);

// Where the relay client keeps the file on this computer: "SrvCanadaVrsPref/IVESPreference.plist"
// under the user's home folder.
std::filesystem::path DefaultIvesPreferenceFile();
