// PngWrite: RGBA8 pixels to a PNG file (stb_image_write), for test captures.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace kiln {

// rgba: width * height * 4 bytes, rows top-down. False when the size does not
// match or the file cannot be written.
bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

} // namespace kiln
