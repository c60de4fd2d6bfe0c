/*
 * Replays the output reports recorded for one simulated light into a LightShow, telling formats
 * apart by report ID, length and signature bytes. Name-display reports are 64 characters of
 * lowercase hexadecimal whose first pair is the command code; text (00), unique-ID (06) and
 * pixel-column (07) commands are read from the characters directly, while other commands decode
 * the whole report as a 32-byte block. Each accepted report overwrites the fields it carries, so
 * the result holds the last value of each; reports fitting no format are not counted.
 */
#include "lightcontrol/hid/sim/LightShow.h"

#include <array>
#include <cstdio>

namespace hid::sim {

namespace {

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Uppercase letters also give -1, so a report written in uppercase is not read as hexadecimal.
    return -1;  // the display's commands are lowercase
}

// The byte written as two hexadecimal characters at position at, or -1.
int hexByte(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Both characters must exist; e.g. "3f" gives 3 * 16 + 15 = 63.
    if (at + 1 >= bytes.size()) return -1;
    const int hi = hexDigit(bytes[at]);
    const int lo = hexDigit(bytes[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool isNameDisplayReport(const std::vector<std::uint8_t>& bytes) {
    // Only the length and the first character pair are checked, so any 64-byte report opening with
    // two hex characters is treated as a name-display command whatever its report ID.
    return bytes.size() == 64 && hexByte(bytes, 0) >= 0;
}

void applyLightControl(LightShow& show, std::uint8_t lc) {
    show.lightControl = lc;
    // Bit 0 set means off; e.g. 0x0C gives on, not dimmed, flashing, speed bits 0x08 and so
    // flashSpeed 1.
    show.on = (lc & 0x01) == 0;
    show.dimmed = (lc & 0x02) != 0;
    show.flashing = (lc & 0x04) != 0;
    show.flashSpeedBits = static_cast<std::uint8_t>(lc & 0x38);
    switch (show.flashSpeedBits) {
        case 0x00:
            show.flashSpeed = 0;
            break;
        case 0x08:
            show.flashSpeed = 1;
            break;
        case 0x10:
            show.flashSpeed = 2;
            break;
        case 0x20:
            show.flashSpeed = 3;
            break;
        default:
            // E.g. 0x18 sets two speed bits and gives -1, with the raw bits kept in
            // flashSpeedBits.
            show.flashSpeed = -1;
            break;  // more than one speed bit
    }
}

void applyMusic(LightShow& show, std::uint8_t m1, std::uint8_t m2) {
    show.music1 = m1;
    show.music2 = m2;
    // E.g. m1 0x35 gives tune 5, playing and repeating; m2 0x83 gives volume 3, muted.
    show.tune = m1 & 0x0F;
    show.playing = (m1 & 0x10) != 0;
    show.repeating = (m1 & 0x20) != 0;
    show.volume = m2 & 0x0F;
    show.muted = (m2 & 0x80) != 0;
}

// A full-form command: 32 bytes as 64 hexadecimal characters.
bool decodeBlock(const std::vector<std::uint8_t>& bytes, std::array<std::uint8_t, 32>& block) {
    // Needs all 64 characters to be hex pairs; a single bad pair rejects the whole block.
    for (std::size_t i = 0; i < block.size(); ++i) {
        const int b = hexByte(bytes, 2 * i);
        if (b < 0) return false;
        block[i] = static_cast<std::uint8_t>(b);
    }
    return true;
}

void applyNameDisplay(LightShow& show, const std::vector<std::uint8_t>& bytes) {
    const int code = hexByte(bytes, 0);
    if (code == 0x00) {
        show.text.clear();
        // The text starts after the two command characters and ends at the first zero byte or the
        // end of the report.
        for (std::size_t i = 2; i < bytes.size() && bytes[i] != 0; ++i) {
            show.text += static_cast<char>(bytes[i]);
        }
        return;
    }
    if (code == 0x06) {
        ++show.uniqueIdRequests;
        return;
    }
    if (code == 0x07) {
        // Parameters sit at character positions 2, 4, 6 and 8; a bad pair or an out-of-range bank,
        // row byte or column is recorded as unknown instead.
        const int bank = hexByte(bytes, 2), rowByte = hexByte(bytes, 4);
        const int column = hexByte(bytes, 6), pixels = hexByte(bytes, 8);
        if (bank < 0 || rowByte < 0 || column < 0 || pixels < 0 ||
            !show.framebuffer.applyPixelColumn(bank, rowByte, column, static_cast<std::uint8_t>(pixels))) {
            show.unknownCommands.push_back(DescribeNameDisplayReport(bytes));
        }
        return;
    }
    std::array<std::uint8_t, 32> block{};
    if (!decodeBlock(bytes, block)) {
        show.unknownCommands.push_back(DescribeNameDisplayReport(bytes));
        return;
    }
    switch (block[0]) {
        case 0x01:
            // The block carries the colour in blue, green, red order.
            show.blue = block[1];
            show.green = block[2];
            show.red = block[3];
            break;
        case 0x02:
            // Clearing wipes both the pixels and the last text.
            show.framebuffer.clear();
            show.text.clear();
            ++show.clears;
            break;
        case 0x04:
            show.textStartOffset = block[1];
            break;
        case 0x08:
            applyLightControl(show, block[1]);
            break;
        default:
            show.unknownCommands.push_back(DescribeNameDisplayReport(bytes));
            break;
    }
}

}  // namespace

LightShow DecodeLightShow(const std::vector<RecordedReport>& reports) {
    LightShow show;
    for (const RecordedReport& r : reports) {
        // Input and feature reports and failed writes leave the show unchanged and uncounted.
        if (r.type != ReportType::Output || r.result != kSuccess) continue;
        const std::vector<std::uint8_t>& b = r.bytes;
        // Counted up front and taken back in the final branch when no format fits.
        ++show.reportsAccepted;
        // Headset layout: red, blue and green at bytes 7 to 9, light control at byte 10.
        if (r.reportId == 5 && b.size() == 15) {  // headset light report
            show.red = b[7];
            show.blue = b[8];
            show.green = b[9];
            applyLightControl(show, b[10]);
        } else if (r.reportId == 0 && b.size() == 8 && b[6] == 0xFF && b[7] == 0x22) {
            show.red = b[0];
            show.blue = b[1];
            show.green = b[2];
            applyLightControl(show, b[3]);
            applyMusic(show, b[4], b[5]);
        } else if (r.reportId == 0 && b.size() == 8 && b[0] == 'U' && b[1] == 'S' && b[2] == 'B' &&
                   b[3] == 'C') {
            // 0xFF in the last byte means dark.
            show.colourCode = b[7];
            show.on = b[7] != 0xFF;
        } else if (isNameDisplayReport(b)) {
            applyNameDisplay(show, b);
        } else if (r.reportId == 0 && b.size() == 64) {
            // Reached only by 64-byte reports not taken as name-display commands; colour code 0x73
            // means dark.
            show.colourCode = b[0];
            show.on = b[0] != 0x73;
        } else {
            --show.reportsAccepted;
        }
    }
    return show;
}

std::string DescribeNameDisplayReport(const std::vector<std::uint8_t>& bytes) {
    const int code = hexByte(bytes, 0);
    char part[16];
    if (code == 0x00) {
        std::string text = "00 ";
        for (std::size_t i = 2; i < bytes.size() && bytes[i] != 0; ++i) {
            text += static_cast<char>(bytes[i]);
        }
        return text;
    }
    // Trailing zero bytes of the block are left out; the command byte always stays.
    std::size_t end = 2;
    // Finds the end of the last non-zero byte, stopping at the first non-hex pair; e.g. "0804"
    // followed by zeros gives end 4 and "08 04".
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int b = hexByte(bytes, i);
        if (b < 0) break;
        if (b != 0) end = i + 2;
    }
    std::string out;
    for (std::size_t i = 0; i < end; i += 2) {
        const int b = hexByte(bytes, i);
        // Since end stops before the first non-hex pair, only an unreadable first pair gets here,
        // giving the marker text.
        if (b < 0) return out.empty() ? "(not a name-display report)" : out;
        std::snprintf(part, sizeof part, "%s%02x", out.empty() ? "" : " ", static_cast<unsigned>(b));
        out += part;
    }
    return out;
}

}  // namespace hid::sim
