// PngWrite: test captures written through stb_image_write.
#include "platform/kiln/app/PngWrite.h"

#include <stb_image_write.h>

namespace kiln {

bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    // The sign checks come before the casts, which would turn a negative int into a huge size_t; 2
    // x 3 pixels need 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace kiln
