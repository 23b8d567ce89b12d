// PixelConvert: 16-bit channels to half floats and to bytes, alpha bytes to
// white RGBA, RGBA to BGRA.
#include "platform/kiln/gfx/PixelConvert.h"

#include <cmath>

namespace kiln::gfx::detail {

std::uint16_t halfFromUnorm16(std::uint16_t value) {
    // In double the quotient is near enough to the exact one that it rounds
    // to the same half: no channel value lies on a tie between two halves.
    // (Through a float it would be rounded twice, and some would not.)
    const double d = static_cast<double>(value) / 65535.0;
    // Below 2^-14 a half is subnormal: whole steps of 2^-24.
    if (d < 0x1p-14) return static_cast<std::uint16_t>(std::nearbyint(d * 0x1p24));
    int exponent = 0;
    const double m = std::frexp(d, &exponent); // d = m * 2^exponent, m in [0.5, 1)
    // 1024..2048 steps of the half's mantissa; 2048 carries into the exponent.
    const auto steps = static_cast<std::uint32_t>(std::nearbyint(std::ldexp(m, 11)));
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(exponent - 1 + 15) << 10) + steps - 1024u);
}

void unorm16ToHalf(std::span<const std::uint16_t> in, std::span<std::uint16_t> out) {
    for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) out[i] = halfFromUnorm16(in[i]);
}

void alphaToWhiteRgba(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < in.size() && 4 * i + 3 < out.size(); ++i) {
        out[4 * i + 0] = 255;
        out[4 * i + 1] = 255;
        out[4 * i + 2] = 255;
        out[4 * i + 3] = in[i];
    }
}

void unorm16ToUnorm8(std::span<const std::uint16_t> in, std::span<std::uint8_t> out) {
    // v * 255 / 65535 is v / 257; no channel lies on a tie (257 is odd).
    for (std::size_t i = 0; i < in.size() && i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(in[i]) + 128u) / 257u);
}

void rgbaToBgra(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i + 3 < in.size() && i + 3 < out.size(); i += 4) {
        out[i + 0] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i + 0];
        out[i + 3] = in[i + 3];
    }
}

} // namespace kiln::gfx::detail
