/*
 * Reads the relay client's property-list preference file, keeping a log excerpt of its raw bytes
 * and its top-level protocol identifier, and computes where that file is kept.
 */
#include "services/relay/IvesPreference.h"

#include <cstdlib>
#include <fstream>

#include "core/LogExcerpt.h"
#include "core/PropertyList.h"

namespace {

// The file is a few hundred bytes; anything far larger is not the relay client's.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

}  // namespace

std::optional<IvesPreference> ReadIvesPreference(const std::filesystem::path& file, std::string* why) {
    std::string bytes;
    // The raw bytes are captured during the read so the excerpt shows exactly what was read; a
    // read or parse failure returns nothing, with the reason already in why.
    const auto list = PropertyList::readFile(file, kMaxFileBytes, why, {}, &bytes);
    if (!list) return std::nullopt;
    IvesPreference preference;
    preference.logExcerpt = LogExcerpt(bytes);
    preference.protocolId = PropertyList::text(list->root(), "IVESProtocolId");
    return preference;
}

std::filesystem::path DefaultIvesPreferenceFile() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME is used; an unset, empty or relative one, such as "tmp", falls back to
    // the root folder.
    const std::filesystem::path base = home && *home == '/' ? home : "/";
    return base / "SrvCanadaVrsPref" / "IVESPreference.plist";
}
