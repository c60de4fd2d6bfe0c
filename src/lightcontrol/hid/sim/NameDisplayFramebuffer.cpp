/*
 * Holds the pixels of a simulated 202 by 32 name display in one row-major bitset. applyPixelColumn
 * writes eight vertical pixels at once from a bank-relative column, and the other methods read the
 * grid back for tests.
 */
#include "lightcontrol/hid/sim/NameDisplayFramebuffer.h"

namespace hid::sim {

namespace {
// First column and width of banks 1, 2 and 3.
constexpr int kBankStart[] = {0, 61, 141};
// The banks lie end to end: 61 + 80 + 61 = 202 = kColumns, so bank 2 starts at 61 and bank 3 at
// 141.
constexpr int kBankWidth[] = {61, 80, 61};
}  // namespace

bool NameDisplayFramebuffer::applyPixelColumn(int bank, int rowByte, int column, std::uint8_t pixels) {
    if (bank < 1 || bank > 3 || rowByte < 0 || rowByte > 3 || column < 0 || column >= kBankWidth[bank - 1]) {
        return false;
    }
    // E.g. bank 2, column 5 gives x = 61 + 5 = 66.
    const int x = kBankStart[bank - 1] + column;
    // The display sets the row byte's eight pixels from the pixel byte.
    for (int i = 0; i < 8; ++i) {
        // Zero bits clear their pixels; e.g. rowByte 2 with pixels 0x01 lights row 16 and darkens
        // rows 17 to 23 in that column.
        pixels_[static_cast<std::size_t>((8 * rowByte + i) * kColumns + x)] = ((pixels >> i) & 1) != 0;
    }
    return true;
}

bool NameDisplayFramebuffer::pixel(int x, int y) const {
    // Coordinates off the grid read as dark rather than failing.
    if (x < 0 || x >= kColumns || y < 0 || y >= kRows) return false;
    return pixels_[static_cast<std::size_t>(y * kColumns + x)];
}

// Scans whole columns left to right, so the first column holding any lit pixel wins.
int NameDisplayFramebuffer::firstLitColumn() const {
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (pixel(x, y)) return x;
        }
    }
    return -1;
}

int NameDisplayFramebuffer::lastLitColumn() const {
    for (int x = kColumns - 1; x >= 0; --x) {
        for (int y = 0; y < kRows; ++y) {
            if (pixel(x, y)) return x;
        }
    }
    return -1;
}

std::string NameDisplayFramebuffer::render() const {
    std::string out;
    out.reserve((kColumns + 1) * kRows);
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) out += pixel(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

}  // namespace hid::sim
