#include "FontBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

constexpr char kFirst = '!';
constexpr char kLast = '~';
// Em heights tried: 4 to 48 pixels in eighths of a pixel; em widths 2 to 64 pixels in sixteenths.
constexpr long kSmallestHeight = 4 * 64;
constexpr long kLargestHeight = 48 * 64;
constexpr long kHeightStep = 8;
constexpr long kSmallestWidth = 2 * 64;
constexpr long kLargestWidth = 64 * 64;
constexpr long kWidthStep = 4;

// Font 12's "A" is the glyph the display's pixel-command example is written against, so it is
// kept exactly as the display defines it (width 6) rather than as DejaVu draws it at 8 pixels.
const std::vector<std::uint8_t> kFont12A = {0x20, 0x60, 0x50, 0x70, 0x48, 0xCC, 0x00, 0x00};
constexpr int kFont12AWidth = 6;

int bytesPerRow(int width) { return (width + 7) / 8; }

struct Drawn {
    std::vector<RasterGlyph> glyphs;
    int nWidest = 0;
};

std::optional<Drawn> drawAll(Rasteriser& r, long width64, long height64) {
    if (!r.setSize(width64, height64)) return std::nullopt;
    Drawn d;
    for (char c = kFirst; c <= kLast; ++c) {
        auto g = r.render(c);
        if (!g) return std::nullopt;
        d.nWidest = std::max(d.nWidest, g->nWidth);
        d.glyphs.push_back(std::move(*g));
    }
    return d;
}

// Rows above and below the baseline that letters and digits need. Brackets, "|", "_" and the like
// may reach further; they are clipped before a letter is.
struct Extent {
    int nAbove = 0;
    int nBelow = 0;
    int nAllAbove = 0;
    int nAllBelow = 0;
};

Extent extentOf(const Drawn& d) {
    Extent e;
    for (std::size_t i = 0; i < d.glyphs.size(); ++i) {
        const RasterGlyph& g = d.glyphs[i];
        if (g.nRows == 0) continue;
        const int above = g.nTop;
        const int below = g.nRows - g.nTop;
        e.nAllAbove = std::max(e.nAllAbove, above);
        e.nAllBelow = std::max(e.nAllBelow, below);
        if (std::isalnum(static_cast<unsigned char>(kFirst + static_cast<int>(i)))) {
            e.nAbove = std::max(e.nAbove, above);
            e.nBelow = std::max(e.nBelow, below);
        }
    }
    return e;
}

// The baseline's place in the cell: the whole drawing centred when it fits, else letters and
// digits centred. A glyph that still sticks out is moved in (placeGlyph), so only a glyph taller
// than the cell loses rows.
int ascentRows(const Extent& e, int height) {
    if (e.nAllAbove + e.nAllBelow <= height) return e.nAllAbove + (height - e.nAllAbove - e.nAllBelow) / 2;
    if (e.nAbove + e.nBelow <= height) return e.nAbove + (height - e.nAbove - e.nBelow) / 2;
    return std::min(e.nAbove, height);
}

// The cell row of a glyph's first bitmap row.
int placeGlyph(const RasterGlyph& g, int ascent, int height) {
    int top = ascent - g.nTop;
    if (g.nRows <= height) top = std::clamp(top, 0, height - g.nRows);
    return top;
}

struct Choice {
    long nWidth64;
    long nHeight64;
};

// The em height: the largest at which letters and digits fit the cell (drawn square).
std::optional<long> chooseHeight(Rasteriser& r, int cellHeight) {
    std::optional<long> best;
    for (long h = kSmallestHeight; h <= kLargestHeight; h += kHeightStep) {
        const auto d = drawAll(r, h, h);
        if (!d) return std::nullopt;
        const Extent e = extentOf(*d);
        if (e.nAbove + e.nBelow <= cellHeight) best = h;
    }
    return best;
}

// The em width at that height whose widest glyph is the wanted width; of several, the one nearest
// the em height, so the typeface keeps its proportions as far as the width allows.
std::optional<long> chooseWidth(Rasteriser& r, long height64, int widest) {
    std::optional<long> best;
    for (long w = kSmallestWidth; w <= kLargestWidth; w += kWidthStep) {
        const auto d = drawAll(r, w, height64);
        if (!d) return std::nullopt;
        if (d->nWidest != widest) continue;
        if (!best || std::labs(w - height64) < std::labs(*best - height64)) best = w;
    }
    return best;
}

}  // namespace

std::optional<BuiltFont> buildFont(const FontSpec& spec, Rasteriser& rasteriser, std::string& error) {
    if (!rasteriser.open(spec.strFile)) {
        error = rasteriser.error();
        return std::nullopt;
    }
    // Hinted glyphs are crisper, but hints snap widths and may jump over the wanted one; the
    // automatic hinter, and at last plain scaling, reach it where the typeface's hints do not.
    const std::pair<Rasteriser::Hinting, const char*> modes[] = {
        {Rasteriser::Hinting::Native, "typeface hints"},
        {Rasteriser::Hinting::Automatic, "automatic hinting"},
        {Rasteriser::Hinting::None, "no hinting"},
    };
    std::optional<Choice> choice;
    std::string hinting;
    for (const auto& [mode, name] : modes) {
        rasteriser.setHinting(mode);
        const auto height = chooseHeight(rasteriser, spec.nHeight);
        if (!height) continue;
        const auto width = chooseWidth(rasteriser, *height, spec.nWidestGlyph);
        if (!width) continue;
        choice = Choice{*width, *height};
        hinting = name;
        break;
    }
    if (!choice) {
        error = "no size gives a widest glyph of " + std::to_string(spec.nWidestGlyph) + " pixels in " +
                std::to_string(spec.nHeight) + " rows";
        return std::nullopt;
    }

    const auto drawn = drawAll(rasteriser, choice->nWidth64, choice->nHeight64);
    if (!drawn) {
        error = rasteriser.error();
        return std::nullopt;
    }
    BuiltFont font;
    font.spec = spec;
    font.nWidth64 = choice->nWidth64;
    font.nHeight64 = choice->nHeight64;
    font.strHinting = hinting;
    font.nAscentRows = ascentRows(extentOf(*drawn), spec.nHeight);

    int offset = 0;
    for (std::size_t i = 0; i < drawn->glyphs.size(); ++i) {
        const RasterGlyph& g = drawn->glyphs[i];
        PackedGlyph p{static_cast<char>(kFirst + static_cast<int>(i)), g.nWidth, offset, {}};
        const int stride = bytesPerRow(g.nWidth);
        p.abyRows.assign(static_cast<std::size_t>(stride * spec.nHeight), 0);
        int clipped = 0;
        const int top = placeGlyph(g, font.nAscentRows, spec.nHeight);
        if (top != font.nAscentRows - g.nTop)
            font.notes.push_back(std::string("'") + p.cCharacter + "' moved " +
                                 std::to_string(top - (font.nAscentRows - g.nTop)) +
                                 " row(s) to stay in the cell");
        for (int r = 0; r < g.nRows; ++r) {
            const int cellRow = top + r;
            bool ink = false;
            for (int c = 0; c < g.nWidth; ++c) ink = ink || g.pixel(r, c);
            if (cellRow < 0 || cellRow >= spec.nHeight) {
                clipped += ink ? 1 : 0;
                continue;
            }
            for (int c = 0; c < g.nWidth; ++c)
                if (g.pixel(r, c))
                    p.abyRows[static_cast<std::size_t>(cellRow * stride + c / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (c % 8));
        }
        if (clipped > 0)
            font.notes.push_back(std::string("'") + p.cCharacter + "' loses " + std::to_string(clipped) +
                                 " row(s) outside the cell");
        if (spec.nFontType == 12 && p.cCharacter == 'A') {
            p.nWidth = kFont12AWidth;
            p.abyRows = kFont12A;
            font.notes.push_back("'A' replaced by the display's reference glyph");
        }
        offset += static_cast<int>(p.abyRows.size());
        font.glyphs.push_back(std::move(p));
    }
    return font;
}

std::vector<std::string> checkFont(const BuiltFont& font) {
    std::vector<std::string> broken;
    const FontSpec& s = font.spec;
    auto fail = [&](const std::string& what) {
        broken.push_back("font " + std::to_string(s.nFontType) + ": " + what);
    };
    if (font.glyphs.size() != static_cast<std::size_t>(kLast - kFirst + 1)) fail("not 94 glyphs");
    int offset = 0;
    int widest = 0;
    for (const PackedGlyph& g : font.glyphs) {
        const std::string name = std::string("'") + g.cCharacter + "'";
        if (g.nWidth < 1) fail(name + " has no width");
        widest = std::max(widest, g.nWidth);
        if (g.nOffset != offset) fail(name + " offset is not the sum of the glyphs before it");
        const int stride = bytesPerRow(g.nWidth);
        if (g.abyRows.size() != static_cast<std::size_t>(stride * s.nHeight))
            fail(name + " has the wrong size");
        // Bits beyond the width in each row's last byte must be zero.
        const int usedBits = g.nWidth % 8;
        if (usedBits != 0)
            for (int r = 0;
                 r < s.nHeight && static_cast<std::size_t>(r * stride + stride - 1) < g.abyRows.size(); ++r)
                if ((g.abyRows[static_cast<std::size_t>(r * stride + stride - 1)] & (0xFF >> usedBits)) != 0)
                    fail(name + " has pixels beyond its width");
        offset += static_cast<int>(g.abyRows.size());
    }
    if (widest != s.nWidestGlyph) fail("widest glyph is " + std::to_string(widest));
    if (s.nFontType == 12) {
        const PackedGlyph& a = font.glyphs.at('A' - kFirst);
        if (a.nWidth != kFont12AWidth || a.nOffset != 256 || a.abyRows != kFont12A)
            fail("'A' is not the reference glyph");
    }
    return broken;
}
