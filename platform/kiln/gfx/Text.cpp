// Text: laying strings out in a font and drawing them from the glyph atlas
// of the pixel size they appear at on screen.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/DrawState.h"
#include "platform/kiln/gfx/FontFace.h"
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/GlyphAtlas.h"
#include "platform/kiln/gfx/TextureImpl.h"
#include "platform/kiln/gfx/Utf8.h"

namespace kiln::gfx {
namespace {

using detail::Affine;
using detail::GlyphAtlas;
using detail::state;

constexpr int kMaxPixelSize = 256; // larger text is drawn from this raster, scaled up

// One layout is reused by every call (the drawing runs on one thread), so
// drawing text allocates nothing once its buffers have grown.
struct Layout {
    GlyphAtlas* atlas = nullptr;
    float unitsPerPixel = 0;           // model-view units per atlas pixel
    bool exactPixels = false;          // one atlas pixel is one screen pixel
    std::vector<char32_t> decoded;     // the whole string
    std::vector<char32_t> chars;       // the drawable characters of every line, in order
    std::vector<std::size_t> lineEnds; // end of each line in chars
    std::vector<float> lineWidths;     // pixels
    float width = 0;                   // pixels, the widest line
    float ascent = 0;                  // pixels, whole
    float lineHeight = 0;              // pixels, whole
    // Pixels from the point a text is drawn at down to its first baseline:
    // one whole line, so the first line keeps a line's leading above it.
    float firstBaseline() const { return lineHeight; }

    std::span<const char32_t> line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : lineEnds[i - 1];
        return std::span<const char32_t>(chars).subspan(begin, lineEnds[i] - begin);
    }
};

bool drawable(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return false;
    if (cp >= 0x80 && cp < 0xA0) return false; // C1 controls
    return true;
}

Layout& scratch() {
    static Layout l;
    return l;
}

float lineWidth(GlyphAtlas& atlas, std::span<const char32_t> line) {
    float pen = 0;
    const GlyphAtlas::Glyph* prev = nullptr;
    for (char32_t cp : line) {
        const GlyphAtlas::Glyph& g = atlas.glyph(cp);
        if (prev) pen += atlas.kerning(*prev, g);
        pen += g.advance;
        prev = &g;
    }
    return pen;
}

// The atlas of the pixel size the font appears at under the current matrix,
// and the metrics of a line in it.
bool fit(const Font& font, Layout& out) {
    const auto& impl = font.impl();
    if (!impl || !impl->face || !(impl->size > 0.0f) || !std::isfinite(impl->size)) return false;
    const Affine& m = state().matrix();
    const glm::vec2 ppu = state().pixelsPerUnit;
    // Screen pixels per model-view unit: the square root of the area scale,
    // which is the scale itself for the uniform scales text is drawn with.
    const float k = std::sqrt(std::fabs(m.a * m.d - m.b * m.c) * ppu.x * ppu.y);
    if (!(k > 0.0f) || !std::isfinite(k)) return false;
    const float em = impl->size * kEmPerSize;
    const float target = em * k;
    const long rounded = std::lround(std::min(target, 1e6f));
    const int pixels = static_cast<int>(std::clamp<long>(rounded, 1, kMaxPixelSize));
    out.exactPixels = pixels == rounded;
    // Laid out at whole pixels: the text is at most half a pixel of em
    // smaller or larger than asked, and every glyph lands on whole pixels.
    out.unitsPerPixel = out.exactPixels ? 1.0f / k : em / static_cast<float>(pixels);
    out.atlas = &impl->face->atlas(pixels);
    out.ascent = std::round(out.atlas->ascent());
    out.lineHeight = std::max(1.0f, std::round(out.atlas->lineHeight()));
    return true;
}

bool layOut(const std::string& text, const Font& font, Layout& out) {
    if (!fit(font, out)) return false;
    decodeUtf8(text, out.decoded);
    out.chars.clear();
    out.lineEnds.clear();
    for (char32_t cp : out.decoded) {
        if (cp == U'\n')
            out.lineEnds.push_back(out.chars.size());
        else if (drawable(cp))
            out.chars.push_back(cp);
    }
    out.lineEnds.push_back(out.chars.size());
    out.atlas->prepare(out.chars);
    out.lineWidths.clear();
    out.width = 0;
    for (std::size_t i = 0; i < out.lineEnds.size(); ++i) {
        out.lineWidths.push_back(lineWidth(*out.atlas, out.line(i)));
        out.width = std::max(out.width, out.lineWidths.back());
    }
    return true;
}

} // namespace

float baselineOffset(const Font& font) {
    Layout& l = scratch();
    if (!fit(font, l)) return 0.0f;
    // The block's top is its first line's ascender line, that far below y.
    return (l.ascent - l.firstBaseline()) * l.unitsPerPixel;
}

glm::vec2 measureString(const std::string& text, const Font& font) {
    Layout& l = scratch();
    if (!layOut(text, font, l)) return {0.0f, 0.0f};
    return {l.width * l.unitsPerPixel, static_cast<float>(l.lineEnds.size()) * l.lineHeight * l.unitsPerPixel};
}

void drawString(const std::string& text, glm::vec2 pos, const ColorA& c, const Font& font, Align align) {
    Layout& l = scratch();
    if (!layOut(text, font, l)) return;
    const Texture& atlasTexture = l.atlas->texture();
    const auto& tex = atlasTexture.impl();
    if (!tex || tex->id == 0) return;

    const Affine& m = state().matrix();
    const float u = l.unitsPerPixel;
    const float a = align == Align::Center ? 0.5f : 0.0f;
    // The block's top-left corner, where its first line's ascender line
    // starts: y - b, with b = baselineOffset() < 0.
    glm::vec2 origin{pos.x - a * l.width * u, pos.y + (l.firstBaseline() - l.ascent) * u};
    if (m.axisAligned() && l.exactPixels) {
        // Put the block's corner on a whole screen pixel; the glyphs sit at
        // whole-pixel offsets from it.
        const glm::vec2 ppu = state().pixelsPerUnit;
        const glm::vec2 screen = (m.apply(origin.x, origin.y) - state().unitOrigin) * ppu;
        const glm::vec2 shift = glm::round(screen) - screen;
        origin.x += shift.x / (m.a * ppu.x);
        origin.y += shift.y / (m.d * ppu.y);
    }

    const float invW = 1.0f / static_cast<float>(l.atlas->width());
    const float invH = 1.0f / static_cast<float>(l.atlas->height());
    detail::Batch& batch = detail::Batch::instance();
    for (std::size_t i = 0; i < l.lineEnds.size(); ++i) {
        const float lineX = align == Align::Center ? std::round((l.width - l.lineWidths[i]) * 0.5f) : 0.0f;
        const float baseline = l.ascent + static_cast<float>(i) * l.lineHeight;
        float pen = 0;
        const GlyphAtlas::Glyph* prev = nullptr;
        for (char32_t cp : l.line(i)) {
            const GlyphAtlas::Glyph& g = l.atlas->glyph(cp);
            if (prev) pen += l.atlas->kerning(*prev, g);
            prev = &g;
            if (g.width > 0) {
                const float x0 = origin.x + (lineX + std::round(pen) + static_cast<float>(g.xoff)) * u;
                const float y0 = origin.y + (baseline + static_cast<float>(g.yoff)) * u;
                const float x1 = x0 + static_cast<float>(g.width) * u;
                const float y1 = y0 + static_cast<float>(g.height) * u;
                const float s0 = static_cast<float>(g.x) * invW, t0 = static_cast<float>(g.y) * invH;
                const float s1 = static_cast<float>(g.x + g.width) * invW;
                const float t1 = static_cast<float>(g.y + g.height) * invH;
                const glm::vec2 p[4] = {m.apply(x0, y0), m.apply(x1, y0), m.apply(x1, y1), m.apply(x0, y1)};
                const float pixels = detail::screenPixels(p);
                if (pixels < 0) { // off screen
                    pen += g.advance;
                    continue;
                }
                std::uint8_t slot = 0;
                detail::Vertex* v = batch.quad(tex->id, slot, pixels);
                const float uv[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
                for (int k = 0; k < 4; ++k) {
                    v[k].x = p[k].x;
                    v[k].y = p[k].y;
                    v[k].u = uv[k][0];
                    v[k].v = uv[k][1];
                    v[k].r = c.r;
                    v[k].g = c.g;
                    v[k].b = c.b;
                    v[k].a = c.a;
                    v[k].mode = static_cast<std::uint8_t>(detail::Mode::Texture);
                    v[k].slot = slot;
                }
            }
            pen += g.advance;
        }
    }
}

} // namespace kiln::gfx
