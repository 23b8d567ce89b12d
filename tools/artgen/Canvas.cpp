// Painting, un-premultiplying and quantising the generator's images.
#include "tools/artgen/Canvas.h"

#include <cmath>
#include <stdexcept>

#include "platform/kiln/core/PortableMath.h"

namespace artgen {

// Holds a painting as premultiplied colour and alpha in four planes of doubles, and turns it into
// integer pixels for writing. Layers go on bottom to top through over(), since each call blends
// onto what the planes already hold. quantise() reads the finished planes without changing them:
// it divides the alpha back out through colour(), spreads colour into the undrawn pixels, and only
// then rounds to the file's depth.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), r_(std::size_t(width) * std::size_t(height), 0.0), g_(r_), b_(r_), a_(r_) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("Canvas: empty size");
}

void Canvas::over(int x, int y, Rgb c, double a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    a = kiln::portable::clamp01(a);
    if (a <= 0) return;
    const std::size_t i = idx(x, y);
    const double k = 1.0 - a;
    r_[i] = c.r * a + r_[i] * k;
    g_[i] = c.g * a + g_[i] * k;
    b_[i] = c.b * a + b_[i] * k;
    a_[i] = a + a_[i] * k;
}

// Colour is scaled along with alpha because it is premultiplied; scaling alpha alone would change
// what colour() divides out.
void Canvas::scaleAlpha(double k) {
    for (std::size_t i = 0; i < a_.size(); ++i) {
        r_[i] *= k;
        g_[i] *= k;
        b_[i] *= k;
        a_[i] *= k;
    }
}

Rgb Canvas::colour(int x, int y) const {
    const std::size_t i = idx(x, y);
    if (a_[i] <= 0) return {0, 0, 0};
    return {r_[i] / a_[i], g_[i] / a_[i], b_[i] / a_[i]};
}

std::vector<std::uint16_t> Canvas::quantise(int bits, double alphaLimit) const {
    // Any depth other than 16 is treated as 8.
    const double maxv = bits == 16 ? 65535.0 : 255.0;
    // Rounded down so the cap never exceeds the limit: 0.5 at 8 bits is 127.5, giving 127. The
    // small addend keeps a product just under a whole number from losing a step.
    const double alphaCap = std::floor(kiln::portable::clamp01(alphaLimit) * maxv + 1e-9);
    const std::size_t n = std::size_t(width_) * std::size_t(height_);

    // Straight colour where something is drawn; the rest is filled in from
    // the neighbours, ring by ring, until every pixel has a colour.
    std::vector<Rgb> col(n);
    std::vector<std::uint8_t> known(n, 0);
    std::vector<std::uint16_t> alphaQ(n);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const std::size_t i = idx(x, y);
            double q = kiln::portable::roundHalfAway(kiln::portable::clamp01(a_[i]) * maxv);
            if (q > alphaCap) q = alphaCap;
            alphaQ[i] = std::uint16_t(q);
            // Fainter pixels round to alpha 0 even at 16 bits, so they take their neighbours'
            // colour.
            if (a_[i] > 1e-7) {
                col[i] = colour(x, y);
                known[i] = 1;
            }
        }
    bool any = false;
    for (auto k : known) any = any || k;
    // With no known pixel to spread from, the loop below would never end.
    if (!any)
        for (std::size_t i = 0; i < n; ++i) {
            col[i] = {1, 1, 1};
            known[i] = 1;
        }
    bool missing = true;
    while (missing) {
        missing = false;
        // New pixels are marked in a copy, so each pass grows by one ring whatever the scan order.
        std::vector<std::uint8_t> next = known;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = idx(x, y);
                if (known[i]) continue;
                Rgb sum;
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                        const std::size_t j = idx(nx, ny);
                        if (!known[j]) continue;
                        sum.r += col[j].r;
                        sum.g += col[j].g;
                        sum.b += col[j].b;
                        ++count;
                    }
                if (count == 0) {
                    missing = true;
                    continue;
                }
                col[i] = {sum.r / count, sum.g / count, sum.b / count};
                next[i] = 1;
            }
        known.swap(next);
    }

    // Interleaved as red, green, blue, alpha, with colour not multiplied by alpha.
    std::vector<std::uint16_t> out(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        out[4 * i + 0] = std::uint16_t(kiln::portable::roundHalfAway(kiln::portable::clamp01(col[i].r) * maxv));
        out[4 * i + 1] = std::uint16_t(kiln::portable::roundHalfAway(kiln::portable::clamp01(col[i].g) * maxv));
        out[4 * i + 2] = std::uint16_t(kiln::portable::roundHalfAway(kiln::portable::clamp01(col[i].b) * maxv));
        out[4 * i + 3] = alphaQ[i];
    }
    return out;
}

} // namespace artgen
