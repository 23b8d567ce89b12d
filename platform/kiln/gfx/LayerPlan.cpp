// LayerPlan: the rows' rectangles and the cells' sprite copies of a pass,
// and which layers are left to the general way.
//
// Sections: [screen] [rows] [cells] [plan]
#include "platform/kiln/gfx/LayerPlan.h"

#include <algorithm>
#include <cmath>

namespace kiln::gfx::detail {

// -- [screen] -------------------------------------------------------------------
Screen screenOf(const glm::mat4& p, int viewportWidth, int viewportHeight) {
    Screen s;
    s.width = viewportWidth;
    s.height = viewportHeight;
    // Only a projection that neither turns nor shears nor divides.
    if (viewportWidth <= 0 || viewportHeight <= 0 || p[0][1] != 0.0f || p[1][0] != 0.0f || p[0][3] != 0.0f ||
        p[1][3] != 0.0f || p[3][3] != 1.0f || !(p[0][0] != 0.0f) || !(p[1][1] != 0.0f))
        return s;
    // x_ndc = p00 u + p30 runs -1..1 left to right; y_ndc = p11 v + p31 runs
    // 1..-1 top to bottom.
    s.scaleX = p[0][0] * viewportWidth / 2.0;
    s.offsetX = (static_cast<double>(p[3][0]) + 1.0) * viewportWidth / 2.0;
    s.scaleY = -static_cast<double>(p[1][1]) * viewportHeight / 2.0;
    s.offsetY = (1.0 - static_cast<double>(p[3][1])) * viewportHeight / 2.0;
    s.valid =
        std::isfinite(s.scaleX) && std::isfinite(s.scaleY) && std::isfinite(s.offsetX) && std::isfinite(s.offsetY);
    return s;
}

namespace {

// A layer's map, from pixels to tile units: U = ux * x + uy * y + u0 (and V).
struct PixelMap {
    double ux, uy, u0, vx, vy, v0;
};

PixelMap pixelMap(const float (&m)[6], const Screen& s) {
    // The pass maps window units to tiles; a window unit is (pixel - offset) / scale.
    const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5];
    return {m0 / s.scaleX, m2 / s.scaleY, m4 - m0 * s.offsetX / s.scaleX - m2 * s.offsetY / s.scaleY,
            m1 / s.scaleX, m3 / s.scaleY, m5 - m1 * s.offsetX / s.scaleX - m3 * s.offsetY / s.scaleY};
}

std::uint8_t toByte(float v) {
    // As a colour is stored in an 8-bit framebuffer: clamped, to the nearest.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::array<std::uint8_t, 4> bytesOf(const glm::vec4& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

// -- [rows] ---------------------------------------------------------------------
// The layer's colour at each pixel row, as its texture sampled at the row's
// centre gives it: the tile's fraction, the rows on either side of it
// blended linearly, clamped at the tile's edges.
glm::vec4 rowColour(const TileForm& form, double v) {
    const int th = static_cast<int>(form.rows.size());
    const double t = (v - std::floor(v)) * th - 0.5;
    const double below = std::floor(t);
    const auto w = static_cast<float>(t - below);
    const int i0 = std::clamp(static_cast<int>(below), 0, th - 1);
    const int i1 = std::clamp(static_cast<int>(below) + 1, 0, th - 1);
    const glm::vec4& a = form.rows[static_cast<std::size_t>(i0)];
    const glm::vec4& b = form.rows[static_cast<std::size_t>(i1)];
    return a + (b - a) * w;
}

// Whether the rows layer can be drawn as rectangles: its rows must lie
// across the screen.
bool planRows(const LayerPass& pass, int layer, const TileForm& form, const Screen& screen, bool opaque,
              PlanStep& step) {
    const PixelMap m = pixelMap(pass.maps[layer], screen);
    if (m.vx != 0.0 || form.rows.empty()) return false;
    step.kind = PlanStep::Kind::Rects;
    step.opaque = opaque;
    step.rects.clear();
    const glm::vec4 tint = pass.tints[layer];
    const std::array<std::uint8_t, 4> backdrop = bytesOf(pass.backdrop);
    std::array<std::uint8_t, 4> run{};
    int runStart = 0;
    bool inRun = false;
    auto close = [&](int end) {
        // A rectangle that would leave the framebuffer as it was is left out.
        const bool nothing = opaque ? run == backdrop : run == std::array<std::uint8_t, 4>{};
        if (inRun && !nothing) step.rects.push_back({0, runStart, screen.width, end, run});
        inRun = false;
    };
    for (int y = 0; y < screen.height; ++y) {
        const glm::vec4 c = rowColour(form, m.vy * (y + 0.5) + m.v0) * tint;
        glm::vec4 out(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
        if (opaque) out += pass.backdrop * (1.0f - c.a);
        const std::array<std::uint8_t, 4> bytes = bytesOf(out);
        if (inRun && bytes == run) continue;
        close(y);
        run = bytes;
        runStart = y;
        inRun = true;
    }
    close(screen.height);
    return true;
}

// -- [cells] --------------------------------------------------------------------
// Sub-pixel places along one axis: the steepest step of the tinted picture,
// in levels of 255 a pixel, at most half a level off at the nearest place.
int placesFor(float step, const glm::vec4& tint, double pixelsPerTexel) {
    const float strongest = std::max({tint.r, tint.g, tint.b, 1.0f}) * std::fabs(tint.a);
    const double levelsPerPixel = step * strongest * 255.0 / pixelsPerTexel;
    return static_cast<int>(std::ceil(levelsPerPixel - 1e-9));
}

// Where a sprite whose ink starts at pixel `at` goes: a whole pixel and one
// of `places` sub-pixel places.
struct Placed {
    int pixel, place;
};
Placed place(double at, int places) {
    const double whole = std::floor(at);
    int q = static_cast<int>(std::lround((at - whole) * places));
    int pixel = static_cast<int>(whole);
    if (q == places) {
        q = 0;
        ++pixel;
    }
    return {pixel, q};
}

// One axis of the cells in view: the first cell's index, how many, where
// the first one's ink starts and the cells' pitch, in pixels.
struct Axis {
    long first = 0;
    int count = 0;
    double start = 0, pitch = 0;
};
Axis axisOf(double perPixel, double offset, int textureSize, int cellSize, int ink0, int ink1, int sprite, int pixels) {
    // Texel t (counted over the tiles) is at pixel (t - offset * size) * ppt.
    const double ppt = 1.0 / (perPixel * textureSize);
    const double origin = offset * textureSize;
    Axis a;
    a.pitch = cellSize * ppt;
    // A whole pitch is taken as exact, so that every cell falls on the same place.
    if (std::fabs(a.pitch - std::round(a.pitch)) < 1e-6) a.pitch = std::round(a.pitch);
    a.first = static_cast<long>(std::floor((origin - ink1 - 1.0 / ppt) / cellSize)) - 1;
    a.start = (static_cast<double>(a.first) * cellSize + ink0 - origin) * ppt;
    // Cells whose sprite ends before the screen begins are skipped.
    while (a.start + sprite <= 0) {
        ++a.first;
        a.start += a.pitch;
    }
    const double last = std::ceil((pixels - a.start) / a.pitch);
    a.count = static_cast<int>(std::max(0.0, last));
    return a;
}

bool planCells(const LayerPass& pass, int layer, const LayerTexture& texture, const Screen& screen, int maxTextureSize,
               PlanStep& step) {
    const TileForm& form = *texture.form;
    const PixelMap m = pixelMap(pass.maps[layer], screen);
    // Upright, not mirrored: each tile's texels run left to right and down.
    if (m.uy != 0.0 || m.vx != 0.0 || !(m.ux > 0.0) || !(m.vy > 0.0)) return false;
    AtlasSpec& a = step.atlas;
    a = AtlasSpec{};
    a.texture = pass.textures[layer];
    a.serial = pass.serials[layer];
    a.form = texture.form;
    a.tint = pass.tints[layer];
    a.textureWidth = texture.width;
    a.textureHeight = texture.height;
    a.inkX0 = form.inkX0;
    a.inkY0 = form.inkY0;
    a.inkX1 = form.inkX1;
    a.inkY1 = form.inkY1;
    a.pixelsPerTexelX = 1.0 / (m.ux * texture.width);
    a.pixelsPerTexelY = 1.0 / (m.vy * texture.height);
    a.phasesX = std::max(1, placesFor(form.stepX, a.tint, a.pixelsPerTexelX));
    a.phasesY = std::max(1, placesFor(form.stepY, a.tint, a.pixelsPerTexelY));
    if (a.phasesX > kMaxPhases || a.phasesY > kMaxPhases) return false;
    const double spanX = (form.inkX1 - form.inkX0) * a.pixelsPerTexelX;
    const double spanY = (form.inkY1 - form.inkY0) * a.pixelsPerTexelY;
    // A sprite holds its ink at any of its places.
    a.spriteHeight = static_cast<int>(std::ceil(spanY + (a.phasesY - 1.0) / a.phasesY - 1e-9));
    const int widest = static_cast<int>(std::ceil(spanX + (a.phasesX - 1.0) / a.phasesX - 1e-9));

    const Axis ax = axisOf(m.ux, m.u0, texture.width, form.cellWidth, form.inkX0, form.inkX1, widest, screen.width);
    const Axis ay =
        axisOf(m.vy, m.v0, texture.height, form.cellHeight, form.inkY0, form.inkY1, a.spriteHeight, screen.height);
    // The places across that the view's columns fall on.
    int widestPlace = 0;
    for (int i = 0; i < ax.count; ++i) {
        const int q = place(ax.start + i * ax.pitch, a.phasesX).place;
        bool known = false;
        for (int k = 0; k < a.placeCountX; ++k) known = known || a.placesX[static_cast<std::size_t>(k)] == q;
        if (known) continue;
        if (a.placeCountX == kMaxPhases) return false;
        a.placesX[static_cast<std::size_t>(a.placeCountX++)] = static_cast<std::uint8_t>(q);
        widestPlace = std::max(widestPlace, q);
    }
    if (a.placeCountX == 0) a.placesX[a.placeCountX++] = 0; // nothing of the layer in view
    std::sort(a.placesX.begin(), a.placesX.begin() + a.placeCountX);
    a.spriteWidth = static_cast<int>(std::ceil(spanX + static_cast<double>(widestPlace) / a.phasesX - 1e-9));
    a.spriteWidth = std::max(a.spriteWidth, 1);
    a.spriteHeight = std::max(a.spriteHeight, 1);
    if (!arrangeAtlas(a, maxTextureSize)) return false;

    step.kind = PlanStep::Kind::Copies;
    step.copies.clear();
    for (int j = 0; j < ay.count; ++j) {
        const Placed py = place(ay.start + j * ay.pitch, a.phasesY);
        for (int i = 0; i < ax.count; ++i) {
            const Placed px = place(ax.start + i * ax.pitch, a.phasesX);
            SpriteCopy c;
            c.x0 = px.pixel;
            c.y0 = py.pixel;
            c.x1 = px.pixel + a.spriteWidth;
            c.y1 = py.pixel + a.spriteHeight;
            c.placeX = px.place;
            c.placeY = py.place;
            // Cut to the screen: a corner outside it would cost the
            // rasteriser its slow clipping path.
            if (c.x0 < 0) {
                c.cutX = -c.x0;
                c.x0 = 0;
            }
            if (c.y0 < 0) {
                c.cutY = -c.y0;
                c.y0 = 0;
            }
            c.x1 = std::min(c.x1, screen.width);
            c.y1 = std::min(c.y1, screen.height);
            if (c.x1 > c.x0 && c.y1 > c.y0) step.copies.push_back(c);
        }
    }
    return true;
}

} // namespace

bool arrangeAtlas(AtlasSpec& a, int maxTextureSize) {
    if (a.spriteWidth <= 0 || a.spriteHeight <= 0 || a.sprites() <= 0) return false;
    a.columns = std::clamp(maxTextureSize / a.spriteWidth, 1, a.sprites());
    return a.bytes() <= kMaxAtlasBytes && a.width() <= maxTextureSize && a.height() <= maxTextureSize;
}

AtlasSpec withEveryPlaceAcross(const AtlasSpec& spec, int maxTextureSize) {
    AtlasSpec every = spec;
    every.placeCountX = every.phasesX;
    for (int q = 0; q < every.phasesX; ++q) every.placesX[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(q);
    const double spanX = (every.inkX1 - every.inkX0) * every.pixelsPerTexelX;
    every.spriteWidth = std::max(1, static_cast<int>(std::ceil(spanX + (every.phasesX - 1.0) / every.phasesX - 1e-9)));
    if (!arrangeAtlas(every, maxTextureSize)) every.columns = 0;
    return every;
}

int AtlasSpec::spriteOf(int placeX, int placeY) const {
    if (placeY < 0 || placeY >= phasesY) return -1;
    for (int i = 0; i < placeCountX; ++i)
        if (placesX[static_cast<std::size_t>(i)] == placeX) return i * phasesY + placeY;
    return -1;
}

bool AtlasSpec::sameSprites(const AtlasSpec& o) const {
    return texture == o.texture && serial == o.serial && tint == o.tint && textureWidth == o.textureWidth &&
           textureHeight == o.textureHeight && inkX0 == o.inkX0 && inkY0 == o.inkY0 && inkX1 == o.inkX1 &&
           inkY1 == o.inkY1 && pixelsPerTexelX == o.pixelsPerTexelX && pixelsPerTexelY == o.pixelsPerTexelY &&
           phasesX == o.phasesX && phasesY == o.phasesY && spriteHeight == o.spriteHeight;
}

bool AtlasSpec::holdsPlacesOf(const AtlasSpec& o) const {
    if (o.spriteWidth > spriteWidth) return false;
    for (int k = 0; k < o.placeCountX; ++k) {
        bool found = false;
        for (int i = 0; i < placeCountX; ++i)
            found = found || placesX[static_cast<std::size_t>(i)] == o.placesX[static_cast<std::size_t>(k)];
        if (!found) return false;
    }
    return true;
}

// -- [plan] ---------------------------------------------------------------------
void planLayers(const LayerPass& pass, const Screen& screen, bool byContent, int maxTextureSize, LayerPlan& plan) {
    const LayerTexture* textures = pass.sources;
    plan.count = 0;
    const int count = std::min(pass.count, kMaxLayers);
    // Without the kit's blending the last layer is what stays: only the
    // general way keeps that.
    const bool fast = byContent && pass.blended && screen.valid;
    for (int i = 0; i < count; ++i) {
        PlanStep& step = plan.steps[static_cast<std::size_t>(plan.count)];
        const TileForm* form = fast ? textures[i].form : nullptr;
        // Over the backdrop only while nothing has been drawn since the clear.
        const bool first = plan.count == 0;
        bool planned = false;
        if (form && form->kind == TileForm::Kind::Rows)
            planned = planRows(pass, i, *form, screen, first && pass.overBackdrop, step);
        else if (form && form->kind == TileForm::Kind::Cells)
            planned = planCells(pass, i, textures[i], screen, maxTextureSize, step);
        if (planned) {
            step.firstLayer = i;
            step.layerCount = 1;
            ++plan.count;
            continue;
        }
        // The general way: with the general layers just before, if any.
        if (!first) {
            PlanStep& last = plan.steps[static_cast<std::size_t>(plan.count - 1)];
            if (last.kind == PlanStep::Kind::General) {
                ++last.layerCount;
                continue;
            }
        }
        step.kind = PlanStep::Kind::General;
        step.firstLayer = i;
        step.layerCount = 1;
        step.opaque = first && pass.overBackdrop;
        ++plan.count;
    }
}

} // namespace kiln::gfx::detail
