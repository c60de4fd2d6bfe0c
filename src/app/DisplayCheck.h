#pragma once
#include <optional>
#include <string>

// Why the application cannot open a window, or nothing when it can: a display is needed unless a
// Qt platform plugin was chosen explicitly (QT_QPA_PLATFORM, for example "offscreen").
std::optional<std::string> MissingDisplayMessage();
