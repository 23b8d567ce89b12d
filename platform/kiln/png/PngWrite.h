// PngWrite: the kit's one PNG writer, for the tools and the tests (the game
// itself writes no images): RGBA at 8 or 16 bits a channel, each row with the
// filter that leaves the smallest residuals, deflated by zlib at its highest
// level. The bytes depend only on the pixels, so the generated art is the
// same file from every build.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kiln {

// RGBA samples, row-major from the top, four a pixel, each in 0 .. 2^bits - 1;
// bits is 8 or 16. Throws std::invalid_argument for another depth, an empty
// image or a sample count that is not width * height * 4.
std::vector<std::uint8_t> encodePng(int width, int height, int bits, std::span<const std::uint16_t> rgba);
// The same for 8-bit samples, one byte each.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> rgba);

// The whole of `bytes` to `path`; false when the file cannot be written.
bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes);
// An 8-bit RGBA image to a PNG file; false for a bad shape or a failed write.
bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

} // namespace kiln
