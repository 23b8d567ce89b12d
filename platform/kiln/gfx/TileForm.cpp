// TileForm: rows of one colour, or a grid of sparse cells, found in a
// picture's pixels.
#include "platform/kiln/gfx/TileForm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kiln::gfx::detail {
namespace {

template <class Channel>
struct Picture {
    int width, height;
    const Channel* rgba;
    float full;

    const Channel* at(int x, int y) const {
        return rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
    bool same(int x0, int y0, int x1, int y1) const {
        const Channel* a = at(x0, y0);
        const Channel* b = at(x1, y1);
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
    glm::vec4 colour(int x, int y) const {
        const Channel* c = at(x, y);
        return glm::vec4(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                         static_cast<float>(c[3])) /
               full;
    }
    glm::vec4 premultiplied(int x, int y) const {
        const glm::vec4 c = colour(x, y);
        return glm::vec4(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    }
};

template <class Channel>
bool everyRowOneColour(const Picture<Channel>& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 1; x < p.width; ++x)
            if (!p.same(x, y, 0, y)) return false;
    return true;
}

// The smallest period along x (or along y) that divides the
// picture's size and repeats it exactly; the size itself when none does.
template <class Channel>
int periodOf(const Picture<Channel>& p, bool alongX) {
    const int size = alongX ? p.width : p.height;
    for (int period = 1; period < size; ++period) {
        if (size % period != 0) continue;
        bool repeats = true;
        for (int y = 0; y < p.height && repeats; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const int sx = alongX ? (x + period) % p.width : x;
                const int sy = alongX ? y : (y + period) % p.height;
                if (!p.same(x, y, sx, sy)) {
                    repeats = false;
                    break;
                }
            }
        }
        if (repeats) return period;
    }
    return size;
}

float largestStep(float a, const glm::vec4& u, const glm::vec4& v) {
    for (int c = 0; c < 4; ++c) a = std::max(a, std::fabs(u[c] - v[c]));
    return a;
}

template <class Channel>
TileForm formOf(int width, int height, const Channel* rgba) {
    TileForm form;
    if (width <= 0 || height <= 0 || rgba == nullptr) return form;
    const Picture<Channel> p{width, height, rgba, static_cast<float>(std::numeric_limits<Channel>::max())};

    if (everyRowOneColour(p)) {
        form.kind = TileForm::Kind::Rows;
        form.rows.reserve(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) form.rows.push_back(p.colour(0, y));
        return form;
    }

    // A grid of at least two cells: a picture that does not repeat (an image
    // drawn once, a tile of one motif) is not worth a sprite the size of it.
    const int cw = periodOf(p, true), ch = periodOf(p, false);
    if (cw == width && ch == height) return form;
    int x0 = cw, y0 = ch, x1 = -1, y1 = -1;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (p.at(x, y)[3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    // Nothing at all to draw, or ink that reaches the cell's outermost
    // texels: its ring of filtering would run into the next cell.
    if (x1 < 0 || x0 < 1 || y0 < 1 || x1 > cw - 2 || y1 > ch - 2) return form;
    form.kind = TileForm::Kind::Cells;
    form.cellWidth = cw;
    form.cellHeight = ch;
    form.inkX0 = x0 - 1;
    form.inkY0 = y0 - 1;
    form.inkX1 = x1 + 2;
    form.inkY1 = y1 + 2;
    form.ink.reserve(static_cast<std::size_t>(form.inkX1 - form.inkX0) *
                     static_cast<std::size_t>(form.inkY1 - form.inkY0));
    for (int y = form.inkY0; y < form.inkY1; ++y)
        for (int x = form.inkX0; x < form.inkX1; ++x) form.ink.push_back(p.colour(x, y));
    for (int y = form.inkY0; y < form.inkY1; ++y)
        for (int x = form.inkX0; x < form.inkX1; ++x) {
            const glm::vec4 c = p.premultiplied(x, y);
            if (x + 1 < form.inkX1) form.stepX = largestStep(form.stepX, c, p.premultiplied(x + 1, y));
            if (y + 1 < form.inkY1) form.stepY = largestStep(form.stepY, c, p.premultiplied(x, y + 1));
        }
    return form;
}

} // namespace

TileForm tileFormOf(int width, int height, const std::uint8_t* rgba) { return formOf(width, height, rgba); }

std::shared_ptr<const TileForm> keptForm(TileForm form) {
    if (form.kind == TileForm::Kind::General) return nullptr;
    return std::make_shared<const TileForm>(std::move(form));
}
TileForm tileFormOf(int width, int height, const std::uint16_t* rgba) { return formOf(width, height, rgba); }

} // namespace kiln::gfx::detail
