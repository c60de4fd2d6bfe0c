#pragma once
#include <cstddef>
#include <string_view>

// One decoded UTF-8 sequence.
struct Utf8CodePoint {
    char32_t value;      // U+FFFD for an invalid sequence
    std::size_t length;  // bytes taken from the text
    bool valid;
};

// Decodes the UTF-8 sequence at pos (pos < text.size()). A malformed, truncated, overlong or
// surrogate sequence takes one byte and is reported invalid, so callers can walk any byte string.
Utf8CodePoint DecodeUtf8At(std::string_view text, std::size_t pos);

// True when every byte of text belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);
