#pragma once
#include <filesystem>
#include <optional>
#include <string>

// What the video-relay client's preference file (a property list) holds for us.
struct IvesPreference {
    std::string wholeList;                  // the property list as XML, for the log
    std::optional<std::string> protocolId;  // its top-level "IVESProtocolId" string, if any
};

// Reads the file in any property-list format; nothing when it cannot be read or does not parse.
std::optional<IvesPreference> ReadIvesPreference(const std::filesystem::path& file);

// Where the relay client keeps the file on this computer: "SrvCanadaVrsPref/IVESPreference.plist"
// under the user's home folder.
std::filesystem::path DefaultIvesPreferenceFile();
