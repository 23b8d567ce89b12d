// SdlRendererFrame: the scene through SDL_Renderer.
#include "bench/kiln/frame/SdlRendererFrame.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kiln/core/Resources.h"

#include <stb_image.h>
#include <stb_truetype.h>

namespace kiln::bench {
namespace {

// Draws a showcase scene with SDL's 2-D renderer and counts the drawing calls it takes.
// Construction decodes the images and bakes one font at two sizes, so draw only issues SDL calls
// on textures that already exist. Each draw resets the counter, clears the target, then paints
// from back to front: background layers, cells, the first cell's outlines, spikes, and finally
// text and title images. The helpers in Impl issue the calls and add to the same counter through a
// pointer. Colour is sticky texture state, so it has to be set before the copies that rely on it.
struct Tex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
};

// Asking stb_image for 4 channels forces RGBA bytes whatever the source holds, which is why the
// row pitch is w * 4. The decoded pixels can be freed once SDL_UpdateTexture has taken them.
Tex loadImage(SDL_Renderer* r, int id) {
    const auto bytes = kiln::findResource(id, "IMAGE");
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) throw std::runtime_error("cannot decode image " + std::to_string(id));
    Tex t;
    t.tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t.tex, nullptr, px, w * 4);
    SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
    stbi_image_free(px);
    t.w = w;
    t.h = h;
    return t;
}

// A baked atlas of printable ASCII at one pixel height.
struct BakedFont {
    Tex atlas;
    // One entry for each code from 32 to 126, so a character's slot is its code minus 32: 'A' (65)
    // is slot 33.
    std::vector<stbtt_bakedchar> chars = std::vector<stbtt_bakedchar>(95);
    float ascent = 0, lineHeight = 0;

    // The font bytes are needed only during construction; afterwards the atlas, the glyph table
    // and the two metrics are enough to draw.
    BakedFont(SDL_Renderer* r, std::span<const std::uint8_t> ttf, float size) {
        const int side = 1024;
        std::vector<unsigned char> alpha(side * side);
        stbtt_BakeFontBitmap(ttf.data(), 0, size, alpha.data(), side, side, 32, 95, chars.data());
        std::vector<std::uint8_t> rgba(alpha.size() * 4);
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            // White everywhere with the glyph's coverage as alpha, so that the texture's colour
            // modulation alone decides the text colour.
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = alpha[i];
        }
        atlas.tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
        SDL_UpdateTexture(atlas.tex, nullptr, rgba.data(), side * 4);
        SDL_SetTextureBlendMode(atlas.tex, SDL_BLENDMODE_BLEND);
        atlas.w = atlas.h = side;
        stbtt_fontinfo info;
        stbtt_InitFont(&info, ttf.data(), 0);
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &g);
        // The same pixel height as the bake, so these metrics match the baked glyphs. Descent is
        // normally negative in stb_truetype, so subtracting it adds to the line height.
        const float scale = stbtt_ScaleForPixelHeight(&info, size);
        ascent = static_cast<float>(a) * scale;
        lineHeight = static_cast<float>(a - d + g) * scale;
    }
};

SDL_Color rgba(float r, float g, float b, float a) {
    auto c = [](float v) { return static_cast<Uint8>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return {c(r), c(g), c(b), c(a)};
}

} // namespace

// The textures are raw SDL handles that the outer destructor releases. `calls` points at the outer
// object's counter, which stays valid because that class cannot be copied. `fan` and `indices` are
// scratch buffers kept between circles to reuse their storage.
struct SdlRendererFrame::Impl {
    SDL_Renderer* r;
    Tex diamonds, spike, stripes, title1, title2, arrow, score, credits;
    std::unique_ptr<BakedFont> big, small;
    std::vector<SDL_Vertex> fan;
    std::vector<int> indices;
    int* calls = nullptr;

    void mod(const Tex& t, SDL_Color c) {
        SDL_SetTextureColorMod(t.tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t.tex, c.a);
    }

    // Builds a fan of n triangles around vertex 0, with about one rim vertex per pixel of
    // circumference. Radius 220 gives n = 1382, hence 1383 vertices and 4146 indices. A radius of
    // zero or less draws nothing and counts no call.
    void circle(glm::vec2 at, float radius, SDL_Color c) {
        if (radius <= 0) return;
        const int n = std::max(2, static_cast<int>(2 * 3.14159f * radius));
        fan.resize(static_cast<std::size_t>(n) + 1);
        fan[0] = {{at.x, at.y}, c, {0, 0}};
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n) * 2 * 3.14159f;
            fan[static_cast<std::size_t>(i) + 1] = {
                {at.x + radius * std::cos(t), at.y + radius * std::sin(t)}, c, {0, 0}};
        }
        indices.clear();
        for (int i = 0; i < n; ++i) {
            indices.push_back(0);
            indices.push_back(1 + i);
            // The modulo joins the last triangle back to rim vertex 1, closing the circle without
            // a duplicate vertex.
            indices.push_back(1 + (i + 1) % n);
        }
        SDL_RenderGeometry(r, nullptr, fan.data(), n + 1, indices.data(), static_cast<int>(indices.size()));
        ++*calls;
    }

    // Makes two passes: the first measures each line, the second places the glyphs. `y` is the top
    // of the text and `x` its left edge, or the middle of each line when centred. Characters
    // outside 32..126, other than newline, are skipped in both passes, so widths and pen positions
    // agree.
    void text(const BakedFont& f, const std::string& s, float x, float y, SDL_Color c, bool centred) {
        // Widest line first, for centring.
        std::vector<float> widths(1, 0.0f);
        for (char ch : s) {
            if (ch == '\n')
                widths.push_back(0);
            else if (ch >= 32 && ch < 127)
                widths.back() += f.chars[static_cast<std::size_t>(ch - 32)].xadvance;
        }
        mod(f.atlas, c);
        // Glyph offsets are relative to the baseline, so the pen starts one ascent below the top.
        float penY = y + f.ascent;
        std::size_t line = 0;
        float penX = x - (centred ? widths[0] * 0.5f : 0);
        for (char ch : s) {
            if (ch == '\n') {
                ++line;
                penY += f.lineHeight;
                penX = x - (centred ? widths[line] * 0.5f : 0);
                continue;
            }
            if (ch < 32 || ch >= 127) continue;
            const stbtt_bakedchar& b = f.chars[static_cast<std::size_t>(ch - 32)];
            const SDL_Rect src{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
            // Only the drawn position is rounded to whole pixels; the pen keeps its fraction, so
            // rounding errors do not build up along a line.
            const SDL_FRect dst{std::round(penX + b.xoff), std::round(penY + b.yoff), static_cast<float>(src.w),
                                static_cast<float>(src.h)};
            SDL_RenderCopyF(r, f.atlas.tex, &src, &dst);
            ++*calls;
            penX += b.xadvance;
        }
    }

    void copy(const Tex& t, float x, float y) {
        const SDL_FRect dst{x, y, static_cast<float>(t.w), static_cast<float>(t.h)};
        SDL_RenderCopyF(r, t.tex, nullptr, &dst);
        ++*calls;
    }

    // The texture turned by `degrees` about `centre` and scaled by `size`
    // about it: SDL turns clockwise on screen, as the kit's rotate does.
    void copyTurned(const Tex& t, glm::vec2 centre, float degrees, float size) {
        const float w = static_cast<float>(t.w) * size, h = static_cast<float>(t.h) * size;
        const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
        // A null pivot makes SDL turn about the middle of dst, which is `centre` at any size.
        SDL_RenderCopyExF(r, t.tex, nullptr, &dst, degrees, nullptr, SDL_FLIP_NONE);
        ++*calls;
    }
};

SdlRendererFrame::SdlRendererFrame(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.r = renderer;
    m.calls = &calls_;
    m.diamonds = loadImage(renderer, 128);
    m.stripes = loadImage(renderer, 130);
    m.spike = loadImage(renderer, 129);
    m.title1 = loadImage(renderer, 131);
    m.title2 = loadImage(renderer, 132);
    m.arrow = loadImage(renderer, 134);
    m.score = loadImage(renderer, 135);
    m.credits = loadImage(renderer, 136);
    const auto ttf = kiln::findResource(133, "TTF");
    m.big = std::make_unique<BakedFont>(renderer, ttf, 80.0f);
    m.small = std::make_unique<BakedFont>(renderer, ttf, 40.0f);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

// The renderer must still exist here, since these textures belong to it.
SdlRendererFrame::~SdlRendererFrame() {
    Impl& m = *impl_;
    for (Tex* t : {&m.diamonds, &m.spike, &m.stripes, &m.title1, &m.title2, &m.arrow, &m.score, &m.credits,
                   &m.big->atlas, &m.small->atlas}) {
        SDL_DestroyTexture(t->tex);
    }
}

void SdlRendererFrame::draw(const showcase::Scene& s) {
    Impl& m = *impl_;
    calls_ = 0;
    SDL_SetRenderDrawColor(m.r, 0, 0, 0, 255);
    SDL_RenderClear(m.r);

    // Background layers: tiles scaled by the tile scale about the centre of
    // the screen.
    const float factors[3] = {0.2f, 0.5f, 0.6f};
    const float scales[3] = {8, 4, 4};
    const SDL_Color colours[3] = {rgba(0, 1, 0.498039f, 0.5f), rgba(1, 0.835294f, 0, 1), rgba(0, 0.0666667f, 1, 1)};
    for (int i = 0; i < s.layers && i < 3; ++i) {
        const Tex& t = i == 0 ? m.stripes : m.diamonds;
        m.mod(t, colours[i]);
        // fmod keeps the sign of the camera height, so the offset stays within one tile height
        // either way and the rows below cover the screen wherever the camera is.
        const float offset = std::fmod(s.cameraY * factors[i], static_cast<float>(t.h));
        const int rows = (720 + t.h - 1) / t.h;
        int cols = (1280 + t.w - 1) / t.w;
        // An even count puts as many columns left of the centre as right. A 256 by 256 tile needs
        // 5 columns, made 6, so c runs from -3 to 2; with r from -3 to 2 that is 36 tiles.
        if (cols % 2) ++cols;
        const float k = scales[i];
        for (int r = -3; r < rows; ++r) {
            for (int c = -cols / 2; c < cols / 2; ++c) {
                const SDL_FRect dst{640 + k * static_cast<float>(c * t.w),
                                    360 + k * (static_cast<float>(r * t.h) - offset), k * static_cast<float>(t.w),
                                    k * static_cast<float>(t.h)};
                SDL_RenderCopyF(m.r, t.tex, nullptr, &dst);
                ++calls_;
            }
        }
    }

    // Moves scene coordinates to the screen so that (0, cameraY) lands on the centre: with cameraY
    // = -100 the shift is (640, 460), and y = -100 becomes 360.
    const glm::vec2 shift{640, 360 - s.cameraY};
    for (const showcase::CellShape& c : s.cells) {
        const glm::vec2 p = c.position + shift;
        m.circle(p + c.side, c.radius, rgba(0, 1, 0.9f, c.alpha));
        m.circle(p - c.side, c.radius, rgba(1, 1, 0, c.alpha));
        m.circle(p, c.core, rgba(1, 1, 1, c.alpha));
        SDL_SetRenderDrawColor(m.r, 255, 255, 255, 51);
        const glm::vec2 e = c.headingEnd + shift;
        SDL_RenderDrawLineF(m.r, p.x, p.y, e.x, e.y);
        ++calls_;
        m.circle(p, c.spread, rgba(0, 0.5f, 0, 0.1f));
        m.circle(p, c.destroy, rgba(1, 0, 0, 0.3f));
    }
    if (!s.cells.empty()) {
        // The slip preview: outlines as closed line strips of about 2 pi r points.
        const showcase::CellShape& c = s.cells.front();
        const glm::vec2 p = c.position + shift;
        auto outline = [&](float radius, Uint8 alpha) {
            const int n = std::max(2, static_cast<int>(2 * 3.14159f * radius));
            std::vector<SDL_FPoint> pts(static_cast<std::size_t>(n) + 1);
            for (int i = 0; i <= n; ++i) {
                // Point n wraps to angle 0 and repeats point 0 exactly, which closes the strip.
                const float t = static_cast<float>(i % n) / static_cast<float>(n) * 2 * 3.14159f;
                pts[static_cast<std::size_t>(i)] = {p.x + radius * std::cos(t), p.y + radius * std::sin(t)};
            }
            SDL_SetRenderDrawColor(m.r, 255, 255, 255, alpha);
            SDL_RenderDrawLinesF(m.r, pts.data(), n + 1);
            ++calls_;
        };
        outline(c.radius, 128);
        outline(c.spread + c.radius, 26);
        const glm::vec2 u = (c.headingEnd - c.position) / c.radius;
        // Turns u by about 20 degrees each way (cosine 0.94, sine 0.34): (1, 0) becomes (0.94,
        // 0.34) and (0.94, -0.34). The two lines then run from the cell's rim to the outer
        // outline.
        const glm::vec2 u1{u.x * 0.94f - u.y * 0.34f, u.x * 0.34f + u.y * 0.94f};
        const glm::vec2 u2{u.x * 0.94f + u.y * 0.34f, -u.x * 0.34f + u.y * 0.94f};
        SDL_SetRenderDrawColor(m.r, 255, 255, 255, 77);
        for (const glm::vec2& d : {u1, u2}) {
            const glm::vec2 a = p + d * c.radius, b = p + d * (c.spread + c.radius);
            SDL_RenderDrawLineF(m.r, a.x, a.y, b.x, b.y);
            ++calls_;
        }
    }
    for (const showcase::SpikeShape& k : s.spikes) {
        const glm::vec2 p = k.position + shift;
        m.mod(m.spike, rgba(1, 0, 0, 0.5f));
        m.copyTurned(m.spike, p + glm::vec2(-8, -8), k.turnA, 1);
        m.copyTurned(m.spike, p + glm::vec2(8, 8), k.turnB, 1);
        // Replaces the half-transparent red of the two copies above, so the third is opaque and
        // whitens as the pulse grows.
        m.mod(m.spike, rgba(1, 0.5f * k.pulse, 0.5f * k.pulse, 1));
        m.copyTurned(m.spike, p + glm::vec2(8, 8), k.turnC, k.size);
    }

    // `texts` enables the strings in a fixed order: a value of 2 draws the counter and the score
    // but neither later string.
    if (s.texts > 0) m.text(*m.small, s.counter, 640, 0, rgba(1, 1, 1, 0.8f), true);
    if (s.texts > 1) m.text(*m.big, s.score, 640, 40, rgba(1, 1, 1, 0.8f), true);
    const SDL_Color white70 = rgba(1, 1, 1, 0.7f);
    for (Tex* t : {&m.title1, &m.title2, &m.arrow, &m.score, &m.credits}) m.mod(*t, white70);
    m.copy(m.title1, 420, 40);
    m.copy(m.title2, 380, 140);
    // The two arrows mirror each other about x = 640: this one's right edge is at 640 -
    // arrowPulse, and the turned one's left edge at 640 + arrowPulse.
    m.copy(m.arrow, 640 - (static_cast<float>(m.arrow.w) + s.arrowPulse), static_cast<float>(360 - m.arrow.h / 2));
    m.copyTurned(m.arrow, {640 + static_cast<float>(m.arrow.w) / 2 + s.arrowPulse, 360}, 180, 1);
    if (s.texts > 2) m.text(*m.small, "Click to Play", 640, 400, rgba(1, 1, 1, 0.3f), true);
    // Stacked up from the bottom: the credits end 40 pixels above the screen's edge, and this
    // image ends 60 pixels above the credits.
    m.copy(m.score, 10, static_cast<float>(720 - m.credits.h - m.score.h - 100));
    if (s.texts > 3) {
        m.text(*m.big, s.results, static_cast<float>(m.score.w + 20),
               static_cast<float>(720 - m.credits.h - m.score.h - 90), rgba(1, 1, 1, 0.3f), false);
    }
    m.copy(m.credits, 10, static_cast<float>(720 - m.credits.h - 40));
    // SDL may hold draws in a queue, so without the flush a caller's glFinish could return before
    // the frame's last calls had reached GL.
    SDL_RenderFlush(m.r);
}

} // namespace kiln::bench
