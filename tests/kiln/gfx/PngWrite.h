// PngWrite: a small PNG encoder for the tests: RGBA at 8 or 16 bits a
// channel, stored (uncompressed) deflate blocks. It makes the 16-bit images
// the texture loader must accept and saves rendered frames for people to
// look at.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiln::test {

// 8 bits: four bytes a pixel. 16 bits: four 16-bit values a pixel, passed as
// native integers (the encoder writes them big-endian, as PNG wants).
std::vector<std::uint8_t> encodePng8(int width, int height, const std::vector<std::uint8_t>& rgba);
std::vector<std::uint8_t> encodePng16(int width, int height, const std::vector<std::uint16_t>& rgba);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace kiln::test
