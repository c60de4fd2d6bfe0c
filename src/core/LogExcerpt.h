#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What a log may show of text that another program or a server sent: its length and its first
// `prefix` bytes, escaped so that it stays on one line and cannot pose as other lines ("\n", "\"",
// "\\", "\xHH" for other bytes outside printable ASCII), e.g. `42 bytes: "{\"presence\"..."...`.
std::string logExcerpt(std::string_view text, std::size_t prefix = 80);
