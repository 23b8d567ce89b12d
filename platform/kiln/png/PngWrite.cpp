// PngWrite: filtered scanlines deflated by zlib, wrapped in the IHDR, IDAT
// and IEND chunks.
#include "platform/kiln/png/PngWrite.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kiln {
namespace {

// Most significant byte first, the order PNG uses for its integers: 258 goes out as 00 00 01 02.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// The length counts the data alone, while the CRC also covers the four type letters, so `start` is
// taken after the length is written.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    put32(out, std::uint32_t(crc));
}

// Picks the neighbour nearest to a + b - c. Ties go to a, then b, then c, and a decoder has to
// break them the same way: a = 11, b = 8, c = 10 gives p = 9 and distances 2, 1, 1, so b.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

// Applies PNG filter type `f` to one row of raw bytes (bpp bytes per pixel).
void filterRow(int f, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, int bpp, std::uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        // a, b and c are the same byte of the pixel to the left, above, and above left. They count
        // as 0 outside the image, and come from raw bytes, which a decoder has already restored by
        // then.
        const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
        const int b = prev ? prev[i] : 0;
        const int c = (prev && i >= std::size_t(bpp)) ? prev[i - bpp] : 0;
        int pred = 0;
        switch (f) {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                // Summed as int, so 200 and 100 average to 150 without wrapping.
                pred = (a + b) / 2;
                break;
            case 4:
                pred = paeth(a, b, c);
                break;
            default:
                pred = 0;
                break;
        }
        // Wraps modulo 256: 5 - 10 is stored as 251, and adding 10 back gives 5.
        out[i] = std::uint8_t(row[i] - pred);
    }
}

} // namespace

std::vector<std::uint8_t> encodePng(int width, int height, int bits, std::span<const std::uint16_t> rgba) {
    // The signs are tested first, since a negative size cast to size_t would become huge.
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16) ||
        rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        throw std::invalid_argument("encodePng: bad image shape");

    const int bpp = bits / 8 * 4;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(bpp);
    std::vector<std::uint8_t> raw(rowBytes * std::size_t(height));
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        if (bits == 8) {
            // Only the low byte is kept, so samples must already lie within 0 to 255.
            raw[i] = std::uint8_t(rgba[i]);
        } else {
            // High byte first whatever the machine's own order: 0x1234 becomes 12 34.
            raw[2 * i] = std::uint8_t(rgba[i] >> 8);
            raw[2 * i + 1] = std::uint8_t(rgba[i]);
        }
    }

    // Per row, the filter with the smallest sum of absolute residuals.
    std::vector<std::uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * std::size_t(height));
    std::vector<std::uint8_t> trial(rowBytes), best(rowBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = raw.data() + std::size_t(y) * rowBytes;
        const std::uint8_t* prev = y > 0 ? row - rowBytes : nullptr;
        long bestScore = -1;
        int bestFilter = 0;
        for (int f = 0; f <= 4; ++f) {
            filterRow(f, row, prev, rowBytes, bpp, trial.data());
            long score = 0;
            // Residuals count as signed distances from zero, so 251 scores 5.
            for (std::uint8_t v : trial) score += v < 128 ? v : 256 - v;
            // The strict comparison leaves a tie with the lower filter number, and -1 lets filter
            // 0 in first.
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                bestFilter = f;
                best = trial;
            }
        }
        // Each row starts with its filter number, hence the extra byte per row in the reserve.
        filtered.push_back(std::uint8_t(bestFilter));
        filtered.insert(filtered.end(), best.begin(), best.end());
    }

    // Goes in as the buffer's capacity and comes back as the length used, to which `z` is then
    // cut.
    uLongf zsize = compressBound(uLong(filtered.size()));
    std::vector<std::uint8_t> z(zsize);
    if (compress2(z.data(), &zsize, filtered.data(), uLong(filtered.size()), 9) != Z_OK)
        throw std::runtime_error("encodePng: deflate failed");
    z.resize(zsize);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, std::uint32_t(width));
    put32(ihdr, std::uint32_t(height));
    ihdr.push_back(std::uint8_t(bits));
    ihdr.push_back(6); // colour type: RGBA
    ihdr.push_back(0); // deflate
    ihdr.push_back(0); // adaptive filtering
    ihdr.push_back(0); // no interlace
    putChunk(out, "IHDR", ihdr);
    putChunk(out, "IDAT", z);
    // No data: a zero length, the type and its CRC.
    putChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> rgba) {
    const std::vector<std::uint16_t> samples(rgba.begin(), rgba.end());
    return encodePng(width, height, 8, samples);
}

bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes what is still buffered, so a full disk may show only here.
    const int closed = std::fclose(f);
    return n == bytes.size() && closed == 0;
}

bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    // Tested here so that a bad shape returns false before encodePng can throw, and before the
    // file is opened.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return false;
    return writeFile(path, encodePng(width, height, rgba));
}

} // namespace kiln
