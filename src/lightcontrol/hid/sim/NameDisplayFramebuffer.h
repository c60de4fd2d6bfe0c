#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace hid::sim {

// The pixels of a name display: 202 columns by 32 rows, set by pixel-column commands and wiped
// by the clear command.
class NameDisplayFramebuffer {
public:
    static constexpr int kColumns = 202;
    static constexpr int kRows = 32;

    void clear() { pixels_.reset(); }
    // Applies one pixel-column command: bank 1-3, row byte 0-3, column within the bank, and the
    // eight pixels of that row byte (bit i is row 8 * rowByte + i). False when out of range.
    bool applyPixelColumn(int bank, int rowByte, int column, std::uint8_t pixels);

    bool pixel(int x, int y) const;
    bool empty() const { return pixels_.none(); }
    // Leftmost and rightmost lit columns, or -1 when empty.
    int firstLitColumn() const;
    int lastLitColumn() const;
    // One text line per pixel row, '#' lit and '.' dark, for readable test failures.
    std::string render() const;

private:
    std::bitset<kColumns * kRows> pixels_;
};

}  // namespace hid::sim
