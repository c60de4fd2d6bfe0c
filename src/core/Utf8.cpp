/*
 * Decodes one UTF-8 sequence at a time, and checks a whole text by walking it sequence by
 * sequence.
 */
#include "core/Utf8.h"

Utf8CodePoint DecodeUtf8At(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    // The lead byte's high bits give the length and its payload bits; e.g. 0xC3 0xA9 gives (0x03
    // << 6) | 0x29 = U+00E9 in 2 bytes.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    // Checked before any continuation byte is read, so a sequence cut off by the end never reads
    // past the text.
    if (pos + length > text.size()) return {0xFFFD, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1, false};
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms such as 0xC0 0x80, values past U+10FFFF and surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1, false};
    return {cp, length, true};
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8CodePoint c = DecodeUtf8At(text, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}
