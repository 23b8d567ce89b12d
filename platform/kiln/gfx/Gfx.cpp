// Gfx: the immediate-style drawing operations: matrix stack, colour,
// projection, blending, circles, lines and textured quads, all appended to
// the one batch.
//
// Sections: [state] [matrix stack] [colour and projection] [shapes] [textures]
// [tiled layers] [frame]
#include "platform/kiln/gfx/Gfx.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/common.hpp>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/DrawState.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx {
namespace detail {

// -- [state] --------------------------------------------------------------------
DrawState& state() {
    static DrawState s;
    return s;
}

float pixelsPerLocalUnit(const Affine& m) {
    const glm::vec2 ppu = state().pixelsPerUnit;
    const float ax = std::hypot(m.a * ppu.x, m.b * ppu.y);
    const float ay = std::hypot(m.c * ppu.x, m.d * ppu.y);
    const float k = std::min(ax, ay);
    return std::isfinite(k) ? k : 0.0f;
}

float screenPixels(const glm::vec2 (&corners)[4]) {
    const DrawState& s = state();
    glm::vec2 lo = corners[0], hi = corners[0];
    for (const glm::vec2& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    lo = (lo - s.unitOrigin) * s.pixelsPerUnit;
    hi = (hi - s.unitOrigin) * s.pixelsPerUnit;
    if (s.viewportPixels.x > 0 && s.viewportPixels.y > 0) {
        const glm::vec2 vp = s.viewportPixels;
        // Mirrored projections swap the ends; the box is what counts.
        const glm::vec2 a = glm::min(lo, hi), b = glm::max(lo, hi);
        if (b.x <= 0 || b.y <= 0 || a.x >= vp.x || a.y >= vp.y) return -1.0f;
        lo = glm::clamp(a, glm::vec2(0.0f), vp);
        hi = glm::clamp(b, glm::vec2(0.0f), vp);
    }
    const glm::vec2 size = glm::abs(hi - lo);
    return size.x * size.y;
}

namespace {

void writeVertex(Vertex& v, glm::vec2 p, float u, float t, const glm::vec4& c, Mode mode, std::uint8_t slot) {
    v.x = p.x;
    v.y = p.y;
    v.u = u;
    v.v = t;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    v.mode = static_cast<std::uint8_t>(mode);
    v.slot = slot;
}

// A circle's quad: the square around the disc grown by a pixel and a half so
// that the anti-aliased rim and the outline's ring fit inside it.
void circleQuad(glm::vec2 center, float radius, Mode mode) {
    if (!(radius > 0.0f) || !std::isfinite(radius)) return;
    const Affine& m = state().matrix();
    const float k = pixelsPerLocalUnit(m);
    if (!(k > 0.0f)) return;
    const float e = radius + 1.5f / k;
    const float q = e / radius;
    glm::vec2 p[4] = {m.apply(center.x - e, center.y - e), m.apply(center.x + e, center.y - e),
                      m.apply(center.x + e, center.y + e), m.apply(center.x - e, center.y + e)};
    // A circle looks the same turned: under a turn (or mirror) with an even
    // scale its square is put upright, so that the batch can cut it to the
    // viewport when it reaches past the edge (see Batch::flush).
    const float xx = m.a * m.a + m.b * m.b, yy = m.c * m.c + m.d * m.d, xy = m.a * m.c + m.b * m.d;
    if (!m.axisAligned() && std::fabs(xx - yy) <= 1e-5f * xx && std::fabs(xy) <= 1e-5f * xx) {
        const glm::vec2 o = m.apply(center.x, center.y);
        const float h = e * std::sqrt(xx);
        p[0] = {o.x - h, o.y - h};
        p[1] = {o.x + h, o.y - h};
        p[2] = {o.x + h, o.y + h};
        p[3] = {o.x - h, o.y + h};
    }
    if (screenPixels(p) < 0) return; // off screen
    std::uint8_t slot = 0;
    Vertex* v = Batch::instance().quad(0, slot);
    const glm::vec4& c = state().color;
    writeVertex(v[0], p[0], -q, -q, c, mode, 0);
    writeVertex(v[1], p[1], q, -q, c, mode, 0);
    writeVertex(v[2], p[2], q, q, c, mode, 0);
    writeVertex(v[3], p[3], -q, q, c, mode, 0);
}

} // namespace
} // namespace detail

using detail::Affine;
using detail::Batch;
using detail::state;
using detail::Vertex;

// -- [matrix stack] -------------------------------------------------------------
void pushModelView() { state().stack.push_back(state().matrix()); }

void popModelView() {
    assert(state().stack.size() > 1 && "popModelView: every pop needs an earlier push; the stack is empty");
    if (state().stack.size() > 1) state().stack.pop_back();
}

void translate(float x, float y) { state().matrix().translate(x, y); }
void translate(glm::vec2 offset) { state().matrix().translate(offset.x, offset.y); }
void rotate(float degrees) { state().matrix().rotate(degrees); }
void scale(float x, float y, float z) {
    (void)z; // the drawing is flat: depth is never used
    state().matrix().scale(x, y);
}

glm::mat4 modelView() { return state().matrix().toMat4(); }
int modelViewDepth() { return static_cast<int>(state().stack.size()) - 1; }
glm::mat4 projection() { return Batch::instance().projection(); }

// -- [colour and projection] ----------------------------------------------------
void color(float r, float g, float b, float a) { state().color = {r, g, b, a}; }
void color(const ColorA& c) { state().color = c; }
ColorA currentColor() { return state().color; }

namespace {
// Without a current context (a headless run with no GL) the state calls
// only record what they can; GL itself must not be called then.
bool haveContext() { return detail::currentContext().handle != nullptr; }
} // namespace

void clear(const ColorA& c) {
    Batch::instance().flush();
    if (!haveContext()) return;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT); // there is no depth: the drawing is flat
    Batch::instance().cleared(glm::vec4(c.r, c.g, c.b, c.a));
}

namespace {
int gViewportW = 0, gViewportH = 0; // last known viewport size
int gWindowW = 0, gWindowH = 0;     // extent of the window projection
bool gWindowProjection = false;
bool gBlending = false; // enableAlphaBlending is in force

void updatePixelScale() {
    auto& s = state();
    s.viewportPixels = {static_cast<float>(std::max(gViewportW, 0)), static_cast<float>(std::max(gViewportH, 0))};
    if (!gWindowProjection) {
        // The projection is the identity: two units span the viewport.
        s.pixelsPerUnit = {gViewportW > 0 ? gViewportW / 2.0f : 1.0f, gViewportH > 0 ? gViewportH / 2.0f : 1.0f};
        s.unitOrigin = {-1.0f, -1.0f};
        return;
    }
    if (gWindowW <= 0 || gWindowH <= 0) {
        s.pixelsPerUnit = {0.0f, 0.0f}; // nothing drawn can be seen
    } else {
        const float vw = gViewportW > 0 ? static_cast<float>(gViewportW) : static_cast<float>(gWindowW);
        const float vh = gViewportH > 0 ? static_cast<float>(gViewportH) : static_cast<float>(gWindowH);
        s.pixelsPerUnit = {vw / static_cast<float>(gWindowW), vh / static_cast<float>(gWindowH)};
    }
    s.unitOrigin = {0.0f, 0.0f};
}
} // namespace

void setMatricesWindow(int width, int height) {
    glm::mat4 p(1.0f);
    if (width > 0 && height > 0) {
        // glOrtho(0, w, h, 0, -1, 1)
        p[0][0] = 2.0f / static_cast<float>(width);
        p[1][1] = -2.0f / static_cast<float>(height);
        p[2][2] = -1.0f;
        p[3][0] = -1.0f;
        p[3][1] = 1.0f;
    } else {
        // A window without area: everything lands on one corner, nothing is
        // drawn and nothing is divided by zero.
        p = glm::mat4(0.0f);
        p[3][0] = -1.0f;
        p[3][1] = 1.0f;
        p[3][3] = 1.0f;
    }
    Batch::instance().setProjection(p);
    if (haveContext()) {
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        gViewportW = vp[2];
        gViewportH = vp[3];
    }
    gWindowW = width;
    gWindowH = height;
    gWindowProjection = true;
    updatePixelScale();
    state().matrix() = Affine{};
}

void setViewport(int x, int y, int width, int height) {
    Batch::instance().flush();
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (haveContext()) glViewport(x, y, width, height);
    gViewportW = width;
    gViewportH = height;
    updatePixelScale();
}

void enableAlphaBlending() {
    Batch::instance().flush();
    if (!haveContext()) return;
    gBlending = true;
    glEnable(GL_BLEND);
    // Colour: source alpha, one minus source alpha. The framebuffer's own
    // alpha accumulates coverage (one, one minus source alpha) instead of
    // being squared, so a framebuffer cleared opaque stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void disableAlphaBlending() {
    Batch::instance().flush();
    if (!haveContext()) return;
    gBlending = false;
    glDisable(GL_BLEND);
}

// -- [shapes] -------------------------------------------------------------------
void drawSolidCircle(glm::vec2 center, float radius, int segments) {
    (void)segments; // the rim is exact at every size; see Gfx.h
    detail::circleQuad(center, radius, detail::Mode::Disc);
}

void drawStrokedCircle(glm::vec2 center, float radius, int segments) {
    (void)segments;
    detail::circleQuad(center, radius, detail::Mode::Ring);
}

void drawLine(glm::vec2 from, glm::vec2 to) {
    const auto& s = state();
    const glm::vec2 ppu = s.pixelsPerUnit;
    if (!(ppu.x > 0.0f) || !(ppu.y > 0.0f)) return;
    const glm::vec2 a = s.matrix().apply(from.x, from.y);
    const glm::vec2 b = s.matrix().apply(to.x, to.y);
    // Work in screen pixels so the line is one pixel wide at every scale.
    const glm::vec2 dp = (b - a) * ppu;
    const float len = std::hypot(dp.x, dp.y);
    if (!(len > 1e-6f) || !std::isfinite(len)) return;
    const glm::vec2 along = dp / len;          // one pixel along the line
    const glm::vec2 across{-along.y, along.x}; // one pixel across it
    // The quad runs half a pixel past each end and one pixel to each side;
    // coverage falls from 1 on the line to 0 a pixel away (a one-pixel box
    // filtered by the pixel).
    const glm::vec2 ext = along * 0.5f / ppu;
    const glm::vec2 side = across / ppu;
    const glm::vec2 p[4] = {a - ext - side, b + ext - side, b + ext + side, a - ext + side};
    if (detail::screenPixels(p) < 0) return; // off screen
    std::uint8_t slot = 0;
    Vertex* v = Batch::instance().quad(0, slot);
    using detail::Mode;
    detail::writeVertex(v[0], p[0], 0, -1, s.color, Mode::Line, 0);
    detail::writeVertex(v[1], p[1], 0, -1, s.color, Mode::Line, 0);
    detail::writeVertex(v[2], p[2], 0, 1, s.color, Mode::Line, 0);
    detail::writeVertex(v[3], p[3], 0, 1, s.color, Mode::Line, 0);
}

void drawLine(glm::vec3 from, glm::vec3 to) { drawLine(glm::vec2(from), glm::vec2(to)); }

// -- [textures] -----------------------------------------------------------------
namespace {
// A texture drawn by `m` with its top-left corner at window point `corner`
// lands texel on pixel, upright, tinted white with some alpha, blended the
// kit's way: it can be drawn as a copy of its premultiplied picture.
bool copiesOneToOne(const Affine& m, glm::vec2 corner, const ColorA& c) {
    if (!gBlending || c.r != 1.0f || c.g != 1.0f || c.b != 1.0f || !(c.a > 0.0f) || c.a > 1.0f) return false;
    const auto& s = state();
    if (m.b != 0.0f || m.c != 0.0f || m.a * s.pixelsPerUnit.x != 1.0f || m.d * s.pixelsPerUnit.y != 1.0f) return false;
    const glm::vec2 at = (corner - s.unitOrigin) * s.pixelsPerUnit;
    return std::fabs(at.x - std::round(at.x)) < 1e-3f && std::fabs(at.y - std::round(at.y)) < 1e-3f;
}
} // namespace

void draw(const Texture& texture, glm::vec2 pos) {
    const auto& impl = texture.impl();
    if (!impl || impl->id == 0 || !detail::isCurrent(impl->context)) return;
    const auto& s = state();
    const Affine& m = s.matrix();
    // Only the part of the texture that can show: the rest would blend
    // nothing, at the full cost of its pixels.
    if (impl->inkX1 <= impl->inkX0 || impl->inkY1 <= impl->inkY0) return;
    const float w = static_cast<float>(impl->width), h = static_cast<float>(impl->height);
    const float x0 = static_cast<float>(impl->inkX0), x1 = static_cast<float>(impl->inkX1);
    const float y0 = static_cast<float>(impl->inkY0), y1 = static_cast<float>(impl->inkY1);
    const glm::vec2 p[4] = {m.apply(pos.x + x0, pos.y + y0), m.apply(pos.x + x1, pos.y + y0),
                            m.apply(pos.x + x1, pos.y + y1), m.apply(pos.x + x0, pos.y + y1)};
    const float pixels = detail::screenPixels(p);
    if (pixels < 0) return; // off screen
    const float u0 = x0 / w, u1 = x1 / w, v0 = y0 / h, v1 = y1 / h;
    if (copiesOneToOne(m, p[0], s.color)) {
        // Its picture premultiplied by the alpha, copied (see Batch::copyOf).
        if (const unsigned copy = Batch::instance().copyOf(*impl, s.color.a); copy != 0) {
            Vertex* v = Batch::instance().copyQuad(copy);
            using detail::Mode;
            const glm::vec4 white(1.0f);
            detail::writeVertex(v[0], p[0], u0, v0, white, Mode::Texture, 0);
            detail::writeVertex(v[1], p[1], u1, v0, white, Mode::Texture, 0);
            detail::writeVertex(v[2], p[2], u1, v1, white, Mode::Texture, 0);
            detail::writeVertex(v[3], p[3], u0, v1, white, Mode::Texture, 0);
            return;
        }
    }
    std::uint8_t slot = 0;
    Vertex* v = Batch::instance().quad(impl->id, slot, pixels);
    using detail::Mode;
    detail::writeVertex(v[0], p[0], u0, v0, s.color, Mode::Texture, slot);
    detail::writeVertex(v[1], p[1], u1, v0, s.color, Mode::Texture, slot);
    detail::writeVertex(v[2], p[2], u1, v1, s.color, Mode::Texture, slot);
    detail::writeVertex(v[3], p[3], u0, v1, s.color, Mode::Texture, slot);
}

// -- [tiled layers] -------------------------------------------------------------
void drawTiledLayers(std::span<const TiledLayer> layers) {
    detail::LayerPass pass;
    pass.blended = gBlending;
    const Affine& m = state().matrix();
    const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    if (!(det != 0.0) || !std::isfinite(det)) return;
    for (const TiledLayer& layer : layers) {
        if (pass.count == detail::kMaxLayers) break;
        if (!layer.texture || !layer.texture->impl()) continue;
        const auto& impl = *layer.texture->impl();
        if (impl.id == 0 || !detail::isCurrent(impl.context)) continue;
        const double w = static_cast<double>(impl.width) * layer.scale;
        const double h = static_cast<double>(impl.height) * layer.scale;
        if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) continue;
        // Window units back to the model-view space, then to tiles counted
        // from the origin's tile.
        const double tx = m.tx, ty = m.ty;
        float* map = pass.maps[pass.count];
        map[0] = static_cast<float>(m.d / det / w);
        map[2] = static_cast<float>(-m.c / det / w);
        map[4] = static_cast<float>(((m.c * ty - m.d * tx) / det - layer.origin.x) / w);
        map[1] = static_cast<float>(-m.b / det / h);
        map[3] = static_cast<float>(m.a / det / h);
        map[5] = static_cast<float>(((m.b * tx - m.a * ty) / det - layer.origin.y) / h);
        pass.textures[pass.count] = impl.id;
        pass.serials[pass.count] = impl.serial;
        pass.sources[pass.count] = {impl.form.get(), impl.width, impl.height};
        pass.tints[pass.count] = layer.tint;
        ++pass.count;
    }
    if (pass.count == 0) return;

    // The viewport's corners in window units, a quarter pixel inside, so that
    // no vertex lies outside it (the rasteriser's slow clipping path) and
    // every pixel centre is still covered.
    const glm::mat4 p = Batch::instance().projection();
    const double pa = p[0][0], pb = p[0][1], pc = p[1][0], pd = p[1][1];
    const double pdet = pa * pd - pb * pc;
    if (!(pdet != 0.0) || !std::isfinite(pdet)) return;
    const glm::vec2 vp = state().viewportPixels;
    const double ix = vp.x > 0 ? 1.0 - 0.5 / vp.x : 1.0, iy = vp.y > 0 ? 1.0 - 0.5 / vp.y : 1.0;
    const double ndc[4][2] = {{-ix, iy}, {ix, iy}, {ix, -iy}, {-ix, -iy}};
    for (int k = 0; k < 4; ++k) {
        const double x = ndc[k][0] - p[3][0], y = ndc[k][1] - p[3][1];
        pass.corners[k] = {static_cast<float>((pd * x - pc * y) / pdet), static_cast<float>((pa * y - pb * x) / pdet)};
    }
    Batch::instance().drawLayers(pass);
}

// -- [frame] --------------------------------------------------------------------
void flush() {
    Batch::instance().flush();
    // What follows (a swap, the app's own GL) may leave anything behind.
    Batch::instance().forgetBackdrop();
}
FrameStats frameStats() {
    return {Batch::instance().drawCalls(), Batch::instance().vertices(), Batch::instance().copies()};
}
void resetFrameStats() { Batch::instance().resetStats(); }

void releaseContext() {
    Batch::instance().releaseContext();
    detail::advanceGeneration();
}

} // namespace kiln::gfx
