// GlyphAtlas: shelf packing of rasterised glyphs and their texture.
#include "platform/kiln/gfx/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/FontFace.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx::detail {
namespace {
constexpr int kPad = 1; // empty texels around each glyph keep linear filtering clean
constexpr int kMaxSide = 4096;

int nextPowerOfTwo(int v) {
    int p = 64;
    while (p < v && p < kMaxSide) p *= 2;
    return p;
}
} // namespace

GlyphAtlas::GlyphAtlas(const FontFace& face, int pixelSize)
    : face_(face), pixelSize_(pixelSize), scale_(face.scaleForEm(static_cast<float>(pixelSize))) {
    ascent_ = static_cast<float>(face.ascent()) * scale_;
    lineHeight_ = std::max(1.0f, static_cast<float>(face.ascent() - face.descent() + face.lineGap()) * scale_);
    for (char32_t d = U'0'; d <= U'9'; ++d)
        figureAdvance_ = std::max(figureAdvance_, face.advance(face.glyphIndex(d), scale_));
    // Room for a few dozen glyphs in cells of about the line height; most texts
    // use fewer distinct characters, and the atlas grows when they do not.
    const float cell = std::max(lineHeight_, static_cast<float>(pixelSize)) + 2 * kPad;
    const int side = nextPowerOfTwo(static_cast<int>(std::ceil(std::sqrt(32.0f) * cell)));
    width_ = side;
    height_ = side;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

bool GlyphAtlas::place(int w, int h, int& x, int& y) {
    if (w + 2 * kPad > width_) return false;
    if (cursorX_ + w + kPad > width_) { // next shelf
        cursorX_ = kPad;
        cursorY_ += rowHeight_ + kPad;
        rowHeight_ = 0;
    }
    if (cursorY_ + h + kPad > height_) return false;
    x = cursorX_;
    y = cursorY_;
    cursorX_ += w + kPad;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
}

void GlyphAtlas::grow() {
    // Glyphs keep their texel positions; only the normalised coordinates of
    // glyphs already batched would go stale, so the batch goes out first.
    Batch::instance().flush();
    const int newW = width_ < height_ ? width_ * 2 : width_;
    const int newH = width_ < height_ ? height_ : height_ * 2;
    std::vector<std::uint8_t> bigger(static_cast<std::size_t>(newW) * static_cast<std::size_t>(newH), 0);
    for (int row = 0; row < height_; ++row) {
        std::memcpy(&bigger[static_cast<std::size_t>(row) * newW], &pixels_[static_cast<std::size_t>(row) * width_],
                    static_cast<std::size_t>(width_));
    }
    // A new shelf starts below the old ones when the atlas grows taller; when
    // it grows wider the current shelf simply continues.
    pixels_ = std::move(bigger);
    width_ = newW;
    height_ = newH;
    texture_.reset();
    dirty_ = true;
}

GlyphAtlas::Glyph& GlyphAtlas::add(char32_t codepoint) {
    Glyph g;
    g.index = face_.glyphIndex(codepoint);
    g.advance = face_.advance(g.index, scale_);
    FontFace::Bitmap bm = face_.rasterise(g.index, scale_);
    if (codepoint >= U'0' && codepoint <= U'9') {
        // Centred in the common width, on a whole pixel like the pen.
        g.figure = true;
        bm.xoff += static_cast<int>(std::lround((figureAdvance_ - g.advance) * 0.5f));
        g.advance = figureAdvance_;
    }
    if (bm.width > 0) {
        int x = 0, y = 0;
        while (!place(bm.width, bm.height, x, y)) {
            if (width_ >= kMaxSide && height_ >= kMaxSide) {
                bm.width = 0;
                break;
            }
            grow();
        }
        if (bm.width > 0) {
            for (int row = 0; row < bm.height; ++row) {
                std::memcpy(&pixels_[static_cast<std::size_t>(y + row) * width_ + x],
                            &bm.pixels[static_cast<std::size_t>(row) * bm.width], static_cast<std::size_t>(bm.width));
            }
            g.x = x;
            g.y = y;
            g.width = bm.width;
            g.height = bm.height;
            g.xoff = bm.xoff;
            g.yoff = bm.yoff;
            dirty_ = true;
        }
    }
    return glyphs_.emplace(codepoint, g).first->second;
}

void GlyphAtlas::prepare(std::span<const char32_t> codepoints) {
    for (char32_t cp : codepoints) {
        if (!glyphs_.count(cp)) add(cp);
    }
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(char32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    return add(codepoint);
}

float GlyphAtlas::kerning(const Glyph& left, const Glyph& right) const {
    if (left.figure || right.figure) return 0.0f;
    return face_.kerning(left.index, right.index, scale_);
}

const Texture& GlyphAtlas::texture() {
    const auto& impl = texture_.impl();
    if (!impl || !isCurrent(impl->context)) {
        texture_ = makeTexture(width_, height_, PixelFormat::Alpha8, pixels_.data());
        dirty_ = false;
    } else if (dirty_) {
        // New glyphs only fill texels no batched glyph uses, so a pending
        // batch may keep this texture.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, impl->id);
        texSubImageAlpha(width_, height_, pixels_.data());
        dirty_ = false;
    }
    return texture_;
}

} // namespace kiln::gfx::detail
