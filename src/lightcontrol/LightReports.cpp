/*
 * Builds each report's bytes as plain values, with no shared state. The name-display builders fall
 * into two kinds. The block builders send a 32-byte block through NameDisplayHexReport, which
 * writes two lowercase hex characters per block byte (block byte i lands at positions 2i and
 * 2i+1), so their unused tail reads as '0' characters. The unique-ID, text and pixel builders set
 * only their leading characters and leave the rest as zero bytes.
 */
#include "lightcontrol/LightReports.h"

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The high nibble goes first. For example, 0x4A writes '4' at `at` and 'a' at at+1, so at+1 must
// lie inside the report.
void putHex(NameDisplayReport& report, std::size_t at, std::uint8_t value) {
    report[at] = static_cast<std::uint8_t>(kHexDigits[value >> 4]);
    report[at + 1] = static_cast<std::uint8_t>(kHexDigits[value & 0x0F]);
}

}  // namespace

LegacyCodeReport8 BuildLegacyCodeReport8(std::uint8_t colourCode) {
    return {0x55, 0x53, 0x42, 0x43, 0x00, 0x40, 0x02, colourCode};
}

LegacyCodeReport64 BuildLegacyCodeReport64(std::uint8_t colourCode) {
    LegacyCodeReport64 report{};
    report[0] = colourCode;
    return report;
}

// The colours go in the order red, blue, green, not red, green, blue.
LightReport8 BuildLightReport8(const LightBytes& b) {
    return {b.byRedValue,       b.byBlueValue,      b.byGreenValue, b.byLightControl,
            b.byMusicControl_1, b.byMusicControl_2, 0xFF,           0x22};
}

HeadsetReportBody BuildHeadsetReportBody(const LightBytes& b) {
    // Value-initialisation leaves indices 0-6 and 11-14 zero.
    HeadsetReportBody body{};
    body[7] = b.byRedValue;
    body[8] = b.byBlueValue;
    body[9] = b.byGreenValue;
    body[10] = b.byLightControl;
    return body;
}

NameDisplayReport NameDisplayHexReport(const NameDisplayBlock& block) {
    NameDisplayReport report{};
    for (std::size_t i = 0; i < block.size(); ++i) putHex(report, 2 * i, block[i]);
    return report;
}

NameDisplayReport BuildNameDisplayLightControlReport(std::uint8_t lightControl) {
    // A block given as a short list is zero-filled. For example, lightControl 0x03 gives "0803"
    // followed by 60 '0' characters.
    return NameDisplayHexReport({kNameDisplayLightControl, lightControl});
}

NameDisplayReport BuildNameDisplayColourReport(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The block order is blue, green, red, while the parameters come as red, green, blue.
    return NameDisplayHexReport({kNameDisplayColour, blue, green, red});
}

NameDisplayReport BuildNameDisplayClearReport() { return NameDisplayHexReport({kNameDisplayClearText}); }

NameDisplayReport BuildNameDisplayOffsetReport(std::uint8_t offset) {
    return NameDisplayHexReport({kNameDisplayTextStartOffset, offset});
}

NameDisplayReport BuildNameDisplayUniqueIdRequest() {
    NameDisplayReport report{};
    putHex(report, 0, kNameDisplayUniqueIdRequest);
    return report;
}

NameDisplayReport BuildNameDisplayTextReport(std::string_view text) {
    NameDisplayReport report{};
    putHex(report, 0, kNameDisplayText);
    const std::size_t n = std::min(text.size(), kNameDisplayMaxTextLength);
    // The ASCII test covers the whole text, not only the first n characters. A 70-character text
    // whose last character is not ASCII therefore still gives only "00" and zero bytes.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) std::copy_n(text.begin(), n, report.begin() + 2);
    return report;
}

NameDisplayReport BuildNameDisplayPixelReport(std::uint8_t bank, std::uint8_t rowByte, std::uint8_t column,
                                              std::uint8_t pixels) {
    NameDisplayReport report{};
    // The pixel command takes positions 0-9, matching the ten characters that
    // nameDisplayPixelReport writes.
    putHex(report, 0, kNameDisplayPixelColumn);
    putHex(report, 2, bank);
    putHex(report, 4, rowByte);
    putHex(report, 6, column);
    putHex(report, 8, pixels);
    return report;
}
