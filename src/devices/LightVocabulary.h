#pragma once
#include <functional>
#include <string>
#include <string_view>

// The display text of a localisation key. The settings hold these texts, so a light compares its
// settings with the text of a key, never with the key. The application wires its Localizer in;
// until then (and in tests) a key stands for itself.
using Localize = std::function<std::string(std::string_view key)>;

// The rule for a key the table does not know: the key itself.
std::string KeyAsText(std::string_view key);
