// Adpcm: 4-bit IMA ADPCM in fixed blocks of 256 frames, the compact sample
// encoding of sound project layers (docs/sound-project-format.md has the byte
// layout). Every block starts with the exact first sample and the step index
// of each channel, so any block decodes on its own: the mixer decodes a
// looping layer block by block and jumps back to block 0 at the loop end.
//
//   std::vector<std::uint8_t> blocks = chime::adpcm::encode(pcm.data(), frames, 2);
//   chime::adpcm::decodeBlock(blocks.data() + b * chime::adpcm::blockBytes(2), 2, n, out);
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace chime {
struct ProjectLayer;
}

namespace chime::adpcm {

constexpr std::uint32_t kBlockFrames = 256;              // frames per block, the last block may hold fewer
constexpr std::uint32_t kHeaderBytes = 4;                // per channel: i16 first sample, u8 step index, u8 0
constexpr std::uint32_t kNibbleBytes = kBlockFrames / 2; // frames 1..255 and one zero pad nibble
constexpr std::uint32_t kChannelBytes = kHeaderBytes + kNibbleBytes;
constexpr int kMaxStepIndex = 88;

inline std::uint64_t blockCount(std::uint64_t frames) { return (frames + kBlockFrames - 1) / kBlockFrames; }
inline std::uint64_t blockBytes(int channels) { return std::uint64_t(kChannelBytes) * std::uint64_t(channels); }
inline std::uint64_t dataBytes(std::uint64_t frames, int channels) { return blockCount(frames) * blockBytes(channels); }

// True if `bytes` (exactly dataBytes(frames, channels) of them) keep the
// block rules: step indices 0..88, reserved bytes 0, pad nibbles 0 and the
// nibbles of frames past the layer's end 0.
bool blocksValid(const std::uint8_t* bytes, std::uint32_t frames, int channels);

// Decodes the first `count` frames (1..256) of one block into `out`,
// interleaved by channel (1 or 2). The block must be valid.
void decodeBlock(const std::uint8_t* block, int channels, int count, std::int16_t* out);
// The same for `count` frames of up to four mono or two stereo consecutive
// blocks (1..spanFrames(channels)): their four channel streams are decoded
// side by side, about twice as fast as one after the other.
constexpr int kSpanSamples = 4 * int(kBlockFrames);
inline int spanBlocks(int channels) { return 4 / channels; }
inline std::uint32_t spanFrames(int channels) { return std::uint32_t(spanBlocks(channels)) * kBlockFrames; }
void decodeBlocks(const std::uint8_t* blocks, int channels, int count, std::int16_t* out);

// The first sample of channel `channel` of a block: exact, no decoding.
inline std::int16_t firstSample(const std::uint8_t* block, int channel) {
    const std::uint8_t* h = block + std::size_t(channel) * kChannelBytes;
    return std::int16_t(std::uint16_t(h[0] | (h[1] << 8)));
}

// Encodes `frames` interleaved frames of 16-bit samples into blocks. Each
// nibble is chosen by the standard IMA rule; each block's starting step index
// is the best (least squared error) of index 0 and a few around where the
// previous block ended (every index for the first block).
std::vector<std::uint8_t> encode(const std::int16_t* samples, std::uint32_t frames, int channels);

// Every frame of a layer's blocks, decoded (interleaved).
std::vector<std::int16_t> decode(const std::uint8_t* bytes, std::uint32_t frames, int channels);

// Turns a 16-bit PCM layer into an ADPCM one (its samples encoded into
// blocks); a layer that is already ADPCM or has no samples is left as it is.
void compressLayer(ProjectLayer& layer);

} // namespace chime::adpcm
