// A small PNG encoder: RGBA images at 8 or 16 bits per channel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// Encodes RGBA samples (row-major, four per pixel, each in 0 .. 2^bits - 1)
// as a PNG file. bits is 8 or 16. The output depends only on the input.
std::vector<std::uint8_t> encodePng(int width, int height, int bits, const std::vector<std::uint16_t>& rgba);

// Writes bytes to a file; throws std::runtime_error on failure.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace artgen
