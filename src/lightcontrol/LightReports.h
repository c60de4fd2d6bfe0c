#pragma once
// The bytes of every report the library sends, built by pure functions.
#include <array>
#include <cstdint>
#include <string_view>

#include "lightcontrol/KelsaLightControl.h"

using LegacyCodeReport8 = std::array<std::uint8_t, 8>;
using LegacyCodeReport64 = std::array<std::uint8_t, 64>;
using LightReport8 = std::array<std::uint8_t, 8>;
// The headset light report as sent after its report ID 5 (bytes 1-15 of the 16-byte report;
// byte 0 of the report is the ID itself).
using HeadsetReportBody = std::array<std::uint8_t, 15>;
inline constexpr std::uint8_t kHeadsetReportId = 5;
// A name-display command block before it travels as hexadecimal text.
using NameDisplayBlock = std::array<std::uint8_t, 32>;

// Name-display command codes.
inline constexpr std::uint8_t kNameDisplayText = 0x00;
inline constexpr std::uint8_t kNameDisplayColour = 0x01;
inline constexpr std::uint8_t kNameDisplayClearText = 0x02;
inline constexpr std::uint8_t kNameDisplayTextStartOffset = 0x04;
inline constexpr std::uint8_t kNameDisplayUniqueIdRequest = 0x06;
inline constexpr std::uint8_t kNameDisplayPixelColumn = 0x07;
inline constexpr std::uint8_t kNameDisplayLightControl = 0x08;
inline constexpr std::size_t kNameDisplayMaxTextLength = 62;

// "USBC", 0x00, 0x40, 0x02, code.
LegacyCodeReport8 BuildLegacyCodeReport8(std::uint8_t colourCode);
// code, then 63 zero bytes.
LegacyCodeReport64 BuildLegacyCodeReport64(std::uint8_t colourCode);
// red, blue, green, light control, music 1, music 2, 0xFF, 0x22.
LightReport8 BuildLightReport8(const LightBytes& bytes);
// Report ID 5 is sent in front: 7 zero bytes, red, blue, green, light control, 4 zero bytes.
HeadsetReportBody BuildHeadsetReportBody(const LightBytes& bytes);

// The 32-byte block as 64 characters of lowercase hexadecimal text ("%02x" per byte).
NameDisplayReport NameDisplayHexReport(const NameDisplayBlock& block);
// Block 08, light control byte.
NameDisplayReport BuildNameDisplayLightControlReport(std::uint8_t lightControl);
// Block 01, blue, green, red.
NameDisplayReport BuildNameDisplayColourReport(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Block 02.
NameDisplayReport BuildNameDisplayClearReport();
// Block 04, offset.
NameDisplayReport BuildNameDisplayOffsetReport(std::uint8_t offset);
// "06", then 62 zero bytes.
NameDisplayReport BuildNameDisplayUniqueIdRequest();
// "00", then the first 62 characters as plain ASCII bytes (a text that is not ASCII as a whole
// gives that many zero bytes), then zero bytes.
NameDisplayReport BuildNameDisplayTextReport(std::string_view text);
// "07", then bank, row byte, column and pixel byte as "%02x" pairs, then zero bytes.
NameDisplayReport BuildNameDisplayPixelReport(std::uint8_t bank, std::uint8_t rowByte, std::uint8_t column,
                                              std::uint8_t pixels);
