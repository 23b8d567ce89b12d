// Test helpers for the artwork: reading a PNG file's header ourselves and
// decoding it with stb_image into straight RGBA values from 0 to 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace arttest {

std::vector<std::uint8_t> readBytes(const std::string& path);

struct PngHeader {
    bool valid = false; // signature and IHDR as the first chunk
    int width = 0, height = 0;
    int bitDepth = 0;
    int colourType = 0; // 6 is RGBA
    int interlace = 0;
};
PngHeader readHeader(const std::vector<std::uint8_t>& file);

struct Image {
    int width = 0, height = 0;
    int maxValue = 0;                   // 255 or 65535
    std::vector<std::uint16_t> samples; // RGBA, as stored
    double r(int x, int y) const { return at(x, y, 0); }
    double g(int x, int y) const { return at(x, y, 1); }
    double b(int x, int y) const { return at(x, y, 2); }
    double a(int x, int y) const { return at(x, y, 3); }
    std::uint16_t rawAlpha(int x, int y) const { return samples[(std::size_t(y) * width + x) * 4 + 3]; }
    double at(int x, int y, int c) const { return samples[(std::size_t(y) * width + x) * 4 + c] / double(maxValue); }
};
// Decodes at the file's own depth; an empty image if stb_image refuses it.
Image decode(const std::vector<std::uint8_t>& file);

} // namespace arttest
