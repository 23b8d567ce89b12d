// PixelConvert: the pixel layouts the textures go up in: 16-bit images in
// 8 bits, colour images in the blue-green-red-alpha order a software
// rasteriser copies fastest, and what a GL without 16-bit normalised textures
// or texture swizzles (GL ES 3.0, WebGL 2) takes in their place. Pure
// functions, the same on every platform.
#pragma once
#include <cstdint>
#include <span>

namespace kiln::gfx::detail {

// A 16-bit normalised channel (0..65535 for 0..1) as the nearest IEEE half
// float, ties to even.
std::uint16_t halfFromUnorm16(std::uint16_t value);
// Every channel of `in` through halfFromUnorm16; `out` has in.size() values.
void unorm16ToHalf(std::span<const std::uint16_t> in, std::span<std::uint16_t> out);
// One alpha byte a pixel -> white RGBA8 with that alpha; `out` has four bytes
// for every byte of `in`.
void alphaToWhiteRgba(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// A 16-bit normalised channel as the nearest 8-bit one (value * 255 / 65535,
// rounded); `out` has in.size() values.
void unorm16ToUnorm8(std::span<const std::uint16_t> in, std::span<std::uint8_t> out);
// Red, green, blue, alpha bytes -> blue, green, red, alpha; `out` has
// in.size() bytes (whole pixels only).
void rgbaToBgra(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

} // namespace kiln::gfx::detail
