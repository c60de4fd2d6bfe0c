#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// How much of a reply, message or file from outside a log line shows.
inline constexpr std::size_t kLogExcerptBytes = 120;

// What a log line says about data received from outside instead of the data itself: its length
// and a short prefix in which quotes, backslashes, control characters and every byte outside
// printable ASCII are escaped, so nothing a server or peer sends can forge or flood a log line.
// Example: 5120 bytes: "{\"sender\":[...", followed by "..." when the data is longer.
std::string LogExcerpt(std::string_view data, std::size_t prefixBytes = kLogExcerptBytes);
