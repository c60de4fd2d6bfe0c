/*
 * Wraps one FreeType library and at most one open face, turning a character into a cropped
 * black-and-white pixel grid. The constructor's failure leaves library_ null, so open fails from
 * then on; open must succeed before setSize, and setSize before render gives the intended size.
 * render loads the glyph with monochrome rendering plus the chosen hinting flags, then drops the
 * blank columns on either side.
 */
#include "Rasteriser.h"

#include <algorithm>

Rasteriser::Rasteriser() {
    // With library_ null, every later open returns false and error() keeps this message.
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        strError_ = "FreeType could not start";
    }
}

Rasteriser::~Rasteriser() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

bool Rasteriser::open(const std::string& path) {
    if (!library_) return false;
    // The previous face is released first, so one Rasteriser can open one file after another.
    if (face_) {
        FT_Done_Face(face_);
        face_ = nullptr;
    }
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
        face_ = nullptr;
        strError_ = "cannot open " + path;
        return false;
    }
    return true;
}

bool Rasteriser::setSize(long width64, long height64) {
    // 72 dpi makes one point one pixel, so the size is in pixels.
    return face_ && FT_Set_Char_Size(face_, width64, height64, 72, 72) == 0;
}

std::optional<RasterGlyph> Rasteriser::render(char character) {
    if (!face_) return std::nullopt;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (hinting_ == Hinting::Automatic) flags |= FT_LOAD_FORCE_AUTOHINT;
    if (hinting_ == Hinting::None) flags |= FT_LOAD_NO_HINTING;
    // Going through unsigned char keeps characters above 127 from sign-extending into huge code
    // points.
    if (FT_Load_Char(face_, static_cast<FT_ULong>(static_cast<unsigned char>(character)), flags) != 0) {
        strError_ = std::string("cannot draw '") + character + "'";
        return std::nullopt;
    }
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // A glyph with no rows is let through whatever its pixel mode, as there is nothing to read.
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows != 0) {
        strError_ = "FreeType gave a grey bitmap";
        return std::nullopt;
    }
    const int rows = static_cast<int>(bm.rows);
    const int width = static_cast<int>(bm.width);
    // Mono bitmaps pack eight pixels per byte, leftmost in bit 7, with pitch bytes per row: column
    // 10 is byte 1, mask 0x80 >> 2 = 0x20.
    auto on = [&](int r, int c) {
        const unsigned char* line = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
        return (line[c / 8] & (0x80 >> (c % 8))) != 0;
    };
    // Left starts past the last column and right before the first, so any inked pixel moves both;
    // right still -1 means no ink.
    int left = width, right = -1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < width; ++c)
            if (on(r, c)) {
                left = std::min(left, c);
                right = std::max(right, c);
            }
    RasterGlyph g;
    g.nTop = slot->bitmap_top;
    if (right < 0) {  // no ink at all: one blank column
        g.nWidth = 1;
        g.nRows = 0;
        return g;
    }
    // Ink in columns 2 to 6 gives width 5, copied from column left onward; rows are kept whole,
    // blank or not.
    g.nWidth = right - left + 1;
    g.nRows = rows;
    g.abPixels.resize(static_cast<std::size_t>(rows * g.nWidth));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < g.nWidth; ++c)
            g.abPixels[static_cast<std::size_t>(r * g.nWidth + c)] = on(r, left + c);
    return g;
}
