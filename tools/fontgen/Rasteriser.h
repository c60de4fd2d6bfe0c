#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>
#include <vector>

// A glyph as FreeType draws it in black and white, blank columns at either side removed.
struct RasterGlyph {
    int nWidth = 0;
    int nRows = 0;
    int nTop = 0;                // rows above the baseline
    std::vector<bool> abPixels;  // nRows x nWidth, row-major
    bool pixel(int row, int column) const {
        return abPixels[static_cast<std::size_t>(row * nWidth + column)];
    }
};

// One typeface opened with FreeType, drawn monochrome with hinting at a chosen pixel size.
class Rasteriser {
public:
    Rasteriser();
    ~Rasteriser();
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    // Opens a font file; false (with a message in error()) when FreeType cannot read it.
    bool open(const std::string& path);
    // How outlines are fitted to the pixel grid: the typeface's own hints, FreeType's automatic
    // hinter, or none (plain scaling, which reaches every width but draws less crisply).
    enum class Hinting { Native, Automatic, None };
    void setHinting(Hinting hinting) { hinting_ = hinting; }
    // Sets the em square's width and height in 1/64 pixel.
    bool setSize(long width64, long height64);
    // Draws one character at the current size.
    std::optional<RasterGlyph> render(char character);
    const std::string& error() const { return strError_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    Hinting hinting_ = Hinting::Native;
    std::string strError_;
};
