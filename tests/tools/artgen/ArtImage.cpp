// PNG header parsing and stb_image decoding for the art tests.
#include "tests/tools/artgen/ArtImage.h"

#include <fstream>
#include <iterator>

#include <stb_image.h>

namespace arttest {

// Bytes from readBytes go to two independent readers: readHeader checks the signature and IHDR by
// hand, so tests see the stored depth and colour type, while decode leaves the pixels to
// stb_image. Failure comes back as a value: an empty vector for an unopened file, valid false, or
// an Image without samples.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PngHeader readHeader(const std::vector<std::uint8_t>& f) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    PngHeader h;
    // 8 signature bytes plus a whole IHDR chunk (4 length, 4 type, 13 data, 4 CRC) make 33, so
    // every fixed offset below is in range.
    if (f.size() < 33) return h;
    for (int i = 0; i < 8; ++i)
        if (f[i] != sig[i]) return h;
    auto be32 = [&](std::size_t o) {
        return std::uint32_t(f[o]) << 24 | std::uint32_t(f[o + 1]) << 16 | std::uint32_t(f[o + 2]) << 8 | f[o + 3];
    };
    if (be32(8) != 13 || f[12] != 'I' || f[13] != 'H' || f[14] != 'D' || f[15] != 'R') return h;
    h.width = int(be32(16));
    h.height = int(be32(20));
    h.bitDepth = f[24];
    h.colourType = f[25];
    h.interlace = f[28];
    h.valid = true;
    return h;
}

Image decode(const std::vector<std::uint8_t>& file) {
    Image img;
    int w = 0, h = 0, comp = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data());
    const int len = int(file.size());
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return img;
    const bool deep = stbi_is_16_bit_from_memory(data, len);
    img.width = w;
    img.height = h;
    img.maxValue = deep ? 65535 : 255;
    img.samples.resize(std::size_t(w) * h * 4);
    if (deep) {
        // The 4 forces RGBA whatever comp reports, so px holds exactly samples.size() values.
        stbi_us* px = stbi_load_16_from_memory(data, len, &w, &h, &comp, 4);
        if (!px) return Image{};
        std::copy(px, px + img.samples.size(), img.samples.begin());
        stbi_image_free(px);
    } else {
        stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
        if (!px) return Image{};
        std::copy(px, px + img.samples.size(), img.samples.begin());
        stbi_image_free(px);
    }
    return img;
}

} // namespace arttest
