#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/DocumentLimits.h"

// Parses JSON received from outside. The result is discarded (is_discarded()) when the text is
// not exactly one JSON value, or when it nests arrays and objects deeper than limits.maxDepth or
// holds more than limits.maxNodes values; the text is checked before any value is built.
nlohmann::json ParseBoundedJson(std::string_view text, DocumentLimits limits = {});
