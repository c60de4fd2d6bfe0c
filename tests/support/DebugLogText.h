#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The debug log's text without the time stamp ("2024-03-01 14:05:09.042 ") that starts each line,
// so tests compare the messages alone. A line without a stamp stays as it is.
std::string WithoutTimeStamps(std::string_view text);
// The file's text (empty when it cannot be read), without its time stamps.
std::string DebugLogMessages(const std::filesystem::path& file);
