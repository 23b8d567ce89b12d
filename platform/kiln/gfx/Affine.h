// Affine: the 2-D model-view transform the CPU applies to every vertex.
//
// (x, y) maps to (a x + c y + tx, b x + d y + ty): (a, b) is the image of the
// x axis, (c, d) that of the y axis. Operations multiply on the right, as a
// matrix stack does: translate, rotate and scale act in the current space.
#pragma once
#include <cmath>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace kiln::gfx::detail {

struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    glm::vec2 apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    glm::vec2 applyLinear(float x, float y) const { return {a * x + c * y, b * x + d * y}; }

    void translate(float x, float y) {
        tx += a * x + c * y;
        ty += b * x + d * y;
    }
    // Positive degrees turn +x towards +y. Quarter turns are exact, so a
    // texture turned by 90 or 180 degrees stays on whole pixels.
    void rotate(float degrees) {
        double cs, sn;
        const double q = static_cast<double>(degrees) / 90.0;
        if (q == std::floor(q) && std::fabs(q) < 1e9) {
            const long turns = static_cast<long>(((static_cast<long long>(q) % 4) + 4) % 4);
            static constexpr double kCos[4] = {1, 0, -1, 0};
            static constexpr double kSin[4] = {0, 1, 0, -1};
            cs = kCos[turns];
            sn = kSin[turns];
        } else {
            const double rad = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        const float c0 = static_cast<float>(cs), s0 = static_cast<float>(sn);
        const float na = a * c0 + c * s0, nb = b * c0 + d * s0;
        const float nc = c * c0 - a * s0, nd = d * c0 - b * s0;
        a = na;
        b = nb;
        c = nc;
        d = nd;
    }
    void scale(float sx, float sy) {
        a *= sx;
        b *= sx;
        c *= sy;
        d *= sy;
    }
    bool axisAligned() const { return b == 0.0f && c == 0.0f; }

    glm::mat4 toMat4() const {
        glm::mat4 m(1.0f);
        m[0][0] = a;
        m[0][1] = b;
        m[1][0] = c;
        m[1][1] = d;
        m[3][0] = tx;
        m[3][1] = ty;
        return m;
    }
};

} // namespace kiln::gfx::detail
