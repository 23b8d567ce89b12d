// GlyphAtlas: the glyphs of one font face at one pixel size, packed into one
// single-channel texture (sampled as white with the glyph's coverage as
// alpha). Glyphs are rasterised the first time a string needs them; the
// atlas starts at a size that holds printable ASCII and doubles when full.
// A CPU copy of the pixels lets the texture be made again in a new context.
//
// Figures are tabular: the ten digits advance by the widest one's advance,
// each centred in that width and never kerned, so a number keeps its width
// while its digits change.
#pragma once
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/kiln/gfx/Texture.h"

namespace kiln::gfx::detail {

class FontFace;

class GlyphAtlas {
public:
    struct Glyph {
        int index = 0;             // glyph index in the font
        float advance = 0;         // pixels; the common figure width for a digit
        bool figure = false;       // one of the digits 0 to 9
        int x = 0, y = 0;          // top-left in the atlas
        int width = 0, height = 0; // 0 for a glyph without ink
        int xoff = 0, yoff = 0;    // from the pen on the baseline to the top-left
    };

    GlyphAtlas(const FontFace& face, int pixelSize);

    int pixelSize() const { return pixelSize_; }
    float scale() const { return scale_; }           // font units to pixels
    float ascent() const { return ascent_; }         // pixels, > 0
    float lineHeight() const { return lineHeight_; } // pixels, > 0

    // Makes sure every codepoint has its glyph in the atlas. When the atlas
    // has to grow, the pending batch is submitted first (the texture
    // coordinates of its glyphs change).
    void prepare(std::span<const char32_t> codepoints);
    // The glyph of a codepoint prepared before.
    const Glyph& glyph(char32_t codepoint);
    float kerning(const Glyph& left, const Glyph& right) const; // 0 next to a figure

    // The texture, uploaded with every glyph so far, in the current context.
    const Texture& texture();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    Glyph& add(char32_t codepoint);
    bool place(int w, int h, int& x, int& y);
    void grow();

    const FontFace& face_;
    int pixelSize_;
    float scale_;
    float ascent_;
    float lineHeight_;
    float figureAdvance_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<std::uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    int cursorX_ = 1, cursorY_ = 1, rowHeight_ = 0; // shelf packing
    Texture texture_;
    bool dirty_ = true;
};

} // namespace kiln::gfx::detail
