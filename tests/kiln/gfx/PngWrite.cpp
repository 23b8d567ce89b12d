// PngWrite: signature, IHDR, one IDAT of stored deflate blocks, IEND.
#include "tests/kiln/gfx/PngWrite.h"

#include <array>
#include <fstream>

namespace kiln::test {
namespace {

// Turns RGBA pixels into a complete PNG in memory without compressing them. The two public
// encoders lay out rows, each led by a filter byte, and encode() wraps those rows in a zlib stream
// of stored blocks and then in chunks, each closed by a CRC. Byte order changes between layers:
// PNG fields and the zlib checksum are big-endian, while the lengths of stored blocks are
// little-endian.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and on exit lets an earlier result be passed back in as crc to continue
    // over more data.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The length counts the body alone, but the CRC covers the type and the body, so the two are
// joined first. An empty body, as in IEND, gives length 0.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

std::vector<std::uint8_t> encode(int width, int height, int depth, const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.push_back(static_cast<std::uint8_t>(depth));
    ihdr.push_back(6); // RGBA
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    chunk(png, "IHDR", ihdr);

    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465, the last
    // one flagged 1. Running the body before the test gives even empty input its final block.
    do {
        const std::size_t len = std::min<std::size_t>(65535, rows.size() - pos);
        const bool last = pos + len == rows.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(len));
        z.push_back(static_cast<std::uint8_t>(len >> 8));
        // The length is repeated with its bits inverted, as deflate requires of stored blocks.
        z.push_back(static_cast<std::uint8_t>(~len));
        z.push_back(static_cast<std::uint8_t>(~len >> 8));
        z.insert(z.end(), rows.begin() + static_cast<long>(pos), rows.begin() + static_cast<long>(pos + len));
        pos += len;
    } while (pos < rows.size());
    // Adler-32 over the uncompressed rows, filter bytes included; zlib readers check it against
    // what they unpacked.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : rows) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    put32(z, (b << 16) | a);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

} // namespace

// rgba must hold width * height * 4 bytes. A 3 by 5 image gives five rows of 1 + 12 bytes, 65 in
// all.
std::vector<std::uint8_t> encodePng8(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rows;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0); // filter: none
        rows.insert(rows.end(), rgba.begin() + static_cast<long>(y * stride),
                    rgba.begin() + static_cast<long>((y + 1) * stride));
    }
    return encode(width, height, 8, rows);
}

std::vector<std::uint8_t> encodePng16(int width, int height, const std::vector<std::uint16_t>& rgba) {
    std::vector<std::uint8_t> rows;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        // Here stride counts channels, not bytes: 7 pixels are 28 values and take 56 bytes after
        // the filter byte.
        for (std::size_t i = 0; i < stride; ++i) {
            const std::uint16_t v = rgba[y * stride + i];
            rows.push_back(static_cast<std::uint8_t>(v >> 8));
            rows.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return encode(width, height, 16, rows);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // After a failed open the write does nothing and the stream still converts to false.
    return static_cast<bool>(f);
}

} // namespace kiln::test
