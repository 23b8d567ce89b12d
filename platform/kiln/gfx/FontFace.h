// FontFace: one TrueType font's data, shared by every Font made from it
// (the game loads the same resource at two sizes), with its metrics, glyph
// lookup, rasteriser and the glyph atlases of the pixel sizes it is drawn at.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/kiln/gfx/Font.h"

namespace kiln::gfx::detail {

class GlyphAtlas;

class FontFace {
public:
    // Null when the bytes are not a TrueType font this layer can read.
    static std::shared_ptr<FontFace> fromData(std::span<const std::uint8_t> data);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool sameData(std::span<const std::uint8_t> data) const {
        return data.size() == data_.size() && std::equal(data.begin(), data.end(), data_.begin());
    }

    // Scale from font units to pixels for an em of `pixels`.
    float scaleForEm(float pixels) const;
    // Vertical metrics in font units: ascent > 0, descent < 0.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int lineGap() const { return lineGap_; }

    int glyphIndex(char32_t codepoint) const; // 0 (the missing glyph) when absent
    float advance(int glyph, float scale) const;
    // Kerning between two glyphs; each pair is looked up in the font once
    // (the font's tables are slow to search and texts redraw every frame).
    float kerning(int left, int right, float scale) const;

    struct Bitmap {
        int width = 0, height = 0; // 0 for a glyph without ink (space)
        int xoff = 0, yoff = 0;    // from the pen on the baseline to the top-left
        std::vector<std::uint8_t> pixels;
    };
    Bitmap rasterise(int glyph, float scale) const;

    // The atlas for glyphs of an em of `pixelSize` pixels; a few sizes are
    // kept (a resize changes the size text is drawn at), the longest unused
    // goes first.
    GlyphAtlas& atlas(int pixelSize);

private:
    FontFace();
    struct Stb;
    std::unique_ptr<Stb> stb_;
    std::vector<std::uint8_t> data_;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
    // Kerning looked up so far, by glyph pair: open addressing in a table
    // made once, so that drawing text never allocates for it.
    struct KernSlot {
        std::uint32_t key = 0; // the pair plus one; 0 for an empty slot
        int units = 0;
    };
    mutable std::vector<KernSlot> kerning_;
    std::map<int, std::unique_ptr<GlyphAtlas>> atlases_;
    std::map<int, std::uint64_t> lastUse_;
    std::uint64_t useClock_ = 0;
};

} // namespace kiln::gfx::detail

namespace kiln {

struct Font::Impl {
    std::shared_ptr<gfx::detail::FontFace> face;
    float size = 0.0f;
};

} // namespace kiln
