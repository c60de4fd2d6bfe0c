/*
 * Decides from environment variables alone whether a window can be opened. Any one of the three is
 * enough, and a variable that is set but empty counts as unset.
 */
#include "app/DisplayCheck.h"

#include <cstdlib>

namespace {
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
}  // namespace

std::optional<std::string> MissingDisplayMessage() {
    if (isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string(
        "signalcast: no display found. Start it from a desktop session (DISPLAY or WAYLAND_DISPLAY), "
        "or under a virtual display such as xvfb-run.");
}
