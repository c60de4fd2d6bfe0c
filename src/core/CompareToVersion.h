#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Dotted version strings such as "2.1.0". Each operation takes the version it applies to (the
// receiver) first; an absent receiver answers false, 0 or none. Components split at every ".",
// compare as signed numbers read from their start (leading blanks, one sign, digits; anything
// else counts as 0), and missing components count as 0: 1.2 == 1.2.0 == 01.02, 1.10 > 1.9.
// Stateless and safe on any thread.
class CompareToVersion {
public:
    using Version = std::optional<std::string_view>;

    // -1 when receiver is older than argument, 0 when the same version, 1 when newer. An absent
    // argument is a version without components.
    static int compareToVersion(Version receiver, Version argument);
    static bool isOlderThanVersion(Version receiver, Version argument);
    static bool isNewerThanVersion(Version receiver, Version argument);
    static bool isEqualToVersion(Version receiver, Version argument);
    static bool isEqualOrOlderThanVersion(Version receiver, Version argument);
    static bool isEqualOrNewerThanVersion(Version receiver, Version argument);

    // The first count components of receiver joined by ".", unchanged; none when count < 1 or
    // count exceeds the number of components.
    static std::optional<std::string> getMainVersionWithIntegerCount(Version receiver, std::int64_t count);

    // True when other has receiver's main version of count components and is newer than receiver.
    static bool needsToUpdateToVersion(Version receiver, Version other, std::int64_t count);

    // length random characters drawn uniformly from a-z, A-Z and 0-9 (cryptographic source).
    // A length of 0 or below gives the empty text.
    static std::string generateRandomString(std::int32_t length);
};
