// LayerShader: a tiled-layer pass's fragment shader with its constants
// written in.
#include "platform/kiln/gfx/LayerShader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kiln::gfx::detail {
namespace {

// A GLSL float literal that reads back as the same float: nine significant
// digits are enough for any single-precision value. Values that are not
// finite cannot be written and are drawn as zero.
std::string literal(float v) {
    if (!std::isfinite(v)) v = 0.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%.8e", static_cast<double>(v));
    return text;
}

std::string vec(int n, const float* v) {
    std::string s = "vec" + std::to_string(n) + "(";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + literal(v[i]);
    return s + ")";
}

} // namespace

LayerShape LayerShape::of(const LayerPass& pass) {
    LayerShape shape;
    shape.count = std::clamp(pass.count, 0, kMaxLayers);
    shape.blended = pass.blended;
    shape.overBackdrop = pass.blended && pass.overBackdrop;
    if (shape.overBackdrop) shape.backdrop = pass.backdrop;
    for (int i = 0; i < shape.count; ++i) {
        shape.tints[i] = pass.tints[i];
        std::copy(pass.maps[i], pass.maps[i] + 4, shape.linear[i]);
    }
    return shape;
}

bool LayerShape::operator==(const LayerShape& other) const {
    return count == other.count && blended == other.blended && overBackdrop == other.overBackdrop &&
           std::memcmp(&backdrop, &other.backdrop, sizeof backdrop) == 0 &&
           std::memcmp(tints, other.tints, sizeof tints) == 0 && std::memcmp(linear, other.linear, sizeof linear) == 0;
}

// vUv holds the fragment's window position. Each layer maps it to tile
// units, samples its texture at the fraction and is tinted; the layers are
// composed over one another, premultiplied, and blended once (the program's
// caller sets the blend for a premultiplied source), or composed over the
// known backdrop and written without blending. With blending off the last
// layer is what drawing the layers one by one leaves.
std::string layerFragmentShader(const LayerShape& shape) {
    const int n = std::max(shape.count, 1);
    std::string s = "in vec2 vUv;\nout vec4 fragColor;\n";
    s += "uniform sampler2D uLayer[" + std::to_string(n) + "];\n";
    s += "uniform vec2 uOffset[" + std::to_string(n) + "];\n";
    s += "void main() {\n    vec4 sum = vec4(0.0);\n    vec4 c = vec4(0.0);\n";
    for (int i = 0; i < shape.count; ++i) {
        const std::string k = std::to_string(i);
        // mat2 is column-major: the images of x and of y.
        s += "    c = textureLod(uLayer[" + k + "], fract(mat2(" + literal(shape.linear[i][0]) + ", " +
             literal(shape.linear[i][1]) + ", " + literal(shape.linear[i][2]) + ", " + literal(shape.linear[i][3]) +
             ") * vUv + uOffset[" + k + "]), 0.0) * " + vec(4, &shape.tints[i][0]) + ";\n";
        if (shape.blended) s += "    sum = vec4(c.rgb * c.a, c.a) + sum * (1.0 - c.a);\n";
    }
    if (!shape.blended) {
        s += "    fragColor = c;\n}\n";
    } else if (shape.overBackdrop) {
        s += "    fragColor = sum + " + vec(4, &shape.backdrop[0]) + " * (1.0 - sum.a);\n}\n";
    } else {
        s += "    fragColor = sum;\n}\n";
    }
    return s;
}

} // namespace kiln::gfx::detail
