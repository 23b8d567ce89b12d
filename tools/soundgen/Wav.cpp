// Preview WAV writer (see Wav.h).
#include "tools/soundgen/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace soundgen {

namespace {

// Writes a 44-byte PCM header and then interleaved left and right samples, with put32 and put16
// emitting the low byte first whatever the host's byte order. Sizes are computed up front, so the
// header is never patched afterwards.
void put32(std::ofstream& f, std::uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    f.write(b, 4);
}
void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
    f.write(b, 2);
}

} // namespace

bool writeWav(const std::string& path, const Stereo& audio, int repeats) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const auto frames = static_cast<std::uint32_t>(audio.frames() * static_cast<std::size_t>(repeats));
    const std::uint32_t dataBytes = frames * 4;
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, 2);
    put32(f, kRate);
    put32(f, kRate * 4);
    put16(f, 4);
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    auto q = [](float s) {
        // Clamping keeps louder samples from wrapping round in 16 bits; -1 maps to -32767, so the
        // scale is symmetric.
        const double v = std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0;
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
    };
    for (int r = 0; r < repeats; ++r)
        for (std::size_t i = 0; i < audio.frames(); ++i) {
            put16(f, q(audio.left[i]));
            put16(f, q(audio.right[i]));
        }
    return static_cast<bool>(f);
}

} // namespace soundgen
