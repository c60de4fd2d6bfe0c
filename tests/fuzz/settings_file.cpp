// The settings file, which the user (or anyone who can write their home) may have edited: read
// member by member, damaged or not, and each value read as the settings' owners read them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/SettingsFileReader.h"
#include "core/SettingsReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SettingsFileReader::Reading reading =
        SettingsFileReader::read(std::string(reinterpret_cast<const char*>(data), size));
    for (const SettingsFileReader::Member& member : reading.members) {
        // A number reads as its decimal text; any other non-text entry as absent.
        const std::optional<std::string> value = member.isText ? member.value : member.numberText;
        (void)SettingsReaders::isYes(value);
        (void)SettingsReaders::listPosition(value);
        (void)SettingsReaders::nameplateMode(value);
        (void)SettingsReaders::nameplateFlip(value);
        (void)SettingsReaders::isAutoUpdateBoxTicked(value);
        (void)SettingsReaders::areAutoUpdatesOn(value);
        (void)SettingsReaders::parseUpdateCheckDate(value);
        if (value) (void)SettingsReaders::isValidUpdateFrequency(*value);
    }
    return 0;
}
