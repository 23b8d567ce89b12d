// Adpcm: the IMA step tables, the block decoder, the block checks and the
// encoder with its per-block search for the starting step index.
#include "platform/chime/project/Adpcm.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>
#include "platform/chime/project/ProjectData.h"

namespace chime::adpcm {

namespace {

constexpr std::int32_t kSteps[kMaxStepIndex + 1] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::int32_t kIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One decoding step folded into a table: for a step index and a nibble, the
// signed difference to add and the next step index's row (index * 16).
struct Move {
    std::int32_t diff;
    std::int32_t nextRow;
};
constexpr std::array<Move, (kMaxStepIndex + 1) * 16> makeMoves() {
    std::array<Move, (kMaxStepIndex + 1) * 16> t{};
    for (int index = 0; index <= kMaxStepIndex; ++index) {
        for (int n = 0; n < 16; ++n) {
            const std::int32_t step = kSteps[index];
            std::int32_t diff = step >> 3;
            if (n & 4) diff += step;
            if (n & 2) diff += step >> 1;
            if (n & 1) diff += step >> 2;
            if (n & 8) diff = -diff;
            const int next = std::clamp(index + kIndexMoves[n & 7], 0, kMaxStepIndex);
            t[std::size_t(index * 16 + n)] = Move{diff, next * 16};
        }
    }
    return t;
}
constexpr std::array<Move, (kMaxStepIndex + 1)* 16> kMoves = makeMoves();

struct State {
    std::int32_t predictor;
    std::int32_t index;
};

inline void apply(State& s, int nibble) {
    const Move& m = kMoves[std::size_t(s.index * 16 + nibble)];
    s.predictor = std::clamp(s.predictor + m.diff, -32768, 32767);
    s.index = m.nextRow / 16;
}

// The standard IMA choice of nibble for `sample` from state `s`.
inline int chooseNibble(const State& s, std::int32_t sample) {
    std::int32_t diff = sample - s.predictor;
    int nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    std::int32_t step = kSteps[s.index];
    if (diff >= step) {
        nibble |= 4;
        diff -= step;
    }
    step >>= 1;
    if (diff >= step) {
        nibble |= 2;
        diff -= step;
    }
    step >>= 1;
    if (diff >= step) nibble |= 1;
    return nibble;
}

// Encodes one channel of one block (frames 1..count-1 after the exact first
// frame) from step index `index`; writes the nibbles when `nibbles` is set.
// Returns the squared error and leaves the end state in *end.
std::uint64_t encodeChannel(const std::int16_t* samples, int channels, int count, int index, std::uint8_t* nibbles,
                            State* end) {
    State s{samples[0], index};
    std::uint64_t error = 0;
    for (int f = 1; f < count; ++f) {
        const std::int32_t want = samples[std::size_t(f) * std::size_t(channels)];
        const int n = chooseNibble(s, want);
        apply(s, n);
        const std::int64_t e = std::int64_t(want) - s.predictor;
        error += std::uint64_t(e * e);
        if (nibbles) nibbles[(f - 1) / 2] |= std::uint8_t(((f - 1) % 2) ? n << 4 : n);
    }
    if (end) *end = s;
    return error;
}

} // namespace

bool blocksValid(const std::uint8_t* bytes, std::uint32_t frames, int channels) {
    if (channels < 1) return false;
    const std::uint64_t blocks = blockCount(frames);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = bytes + b * blockBytes(channels);
        const std::uint64_t first = b * kBlockFrames;
        const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(kBlockFrames, frames - first));
        for (int c = 0; c < channels; ++c) {
            const std::uint8_t* h = block + std::size_t(c) * kChannelBytes;
            if (h[2] > kMaxStepIndex || h[3] != 0) return false;
            const std::uint8_t* n = h + kHeaderBytes;
            if ((n[kNibbleBytes - 1] >> 4) != 0) return false; // there is no frame 256
            if (count < kBlockFrames) {
                // Nibbles of frames count..255 (nibble k holds frame k + 1).
                for (std::uint32_t k = count - 1; k < kBlockFrames - 1; ++k)
                    if (((n[k / 2] >> (4 * (k % 2))) & 0xF) != 0) return false;
            }
        }
    }
    return true;
}

namespace {

// One channel of one block being decoded: where its nibbles are, the
// predictor, the step index's table row and where its frames go.
struct Stream {
    const std::uint8_t* nibbles;
    std::int32_t predictor;
    std::int32_t row;
    std::int16_t* out; // frame 1 of the stream; frames `stride` samples apart
    int pairs;         // whole bytes to decode
    bool lone;         // and a last low nibble
};

inline void decodeOne(std::int32_t& predictor, std::int32_t& row, unsigned nibble, std::int16_t* o) {
    const Move& m = kMoves[std::size_t(row) + nibble];
    row = m.nextRow;
    predictor += m.diff;
    // Rarely needed: one test on the common path, the clamp off it.
    if (__builtin_expect(std::uint32_t(predictor + 32768) > 65535u, 0)) predictor = predictor < 0 ? -32768 : 32767;
    *o = std::int16_t(predictor);
}

// Decodes the first `pairs` bytes of every stream of B blocks of C channels
// side by side: each stream is a chain of dependent steps, and several of
// them keep the processor busy. Stream q = b * C + c has its nibbles at
// q * 132 + 4 and its frames 1.. from sample (b * 256 + 1) * C + c; with the
// streams unrolled at compile time and fixed offsets, all their states stay
// in registers.
template <int C, int B, int... Q>
void lockstep(const std::uint8_t* blocks, std::int16_t* out, Stream* s, int pairs, std::integer_sequence<int, Q...>) {
    constexpr int N = sizeof...(Q);
    static_assert(N == B * C);
    std::int32_t predictor[N] = {s[Q].predictor...};
    std::int32_t row[N] = {s[Q].row...};
    const std::uint8_t* nibbles = blocks + kHeaderBytes;
    std::int16_t* o = out + C;
    for (int k = 0; k < pairs; ++k) {
        const unsigned bytes[N] = {nibbles[Q * kChannelBytes]...};
        auto step = [&](auto q) {
            constexpr int j = decltype(q)::value;
            constexpr std::size_t at = std::size_t((j / C) * int(kBlockFrames) * C + j % C);
            decodeOne(predictor[j], row[j], bytes[j] & 0xF, o + at);
            decodeOne(predictor[j], row[j], bytes[j] >> 4, o + at + C);
        };
        (step(std::integral_constant<int, Q>{}), ...);
        ++nibbles;
        o += 2 * C;
    }
    ((s[Q].predictor = predictor[Q], s[Q].row = row[Q]), ...);
}

} // namespace

void decodeBlocks(const std::uint8_t* blocks, int channels, int count, std::int16_t* out) {
    const std::size_t stride = std::size_t(channels);
    if (channels < 1 || channels > 2) return;
    Stream streams[4];
    int n = 0;
    for (int b = 0; b < spanBlocks(channels) && b * int(kBlockFrames) < count; ++b) {
        const int frames = std::min(int(kBlockFrames), count - b * int(kBlockFrames));
        const std::uint8_t* block = blocks + std::size_t(b) * blockBytes(channels);
        std::int16_t* first = out + std::size_t(b) * kBlockFrames * stride;
        for (int c = 0; c < channels; ++c) {
            const std::uint8_t* h = block + std::size_t(c) * kChannelBytes;
            const std::int32_t predictor = std::int16_t(std::uint16_t(h[0] | (h[1] << 8)));
            first[c] = std::int16_t(predictor);
            streams[n++] = Stream{h + kHeaderBytes,   predictor,        std::int32_t(h[2]) * 16,
                                  first + c + stride, (frames - 1) / 2, (frames - 1) % 2 != 0};
        }
    }
    if (n == 0) return;
    int common = int(kBlockFrames);
    for (int j = 0; j < n; ++j) common = std::min(common, streams[j].pairs);
    const bool two = n > channels;
    if (channels == 1) {
        switch (n) {
            case 4:
                lockstep<1, 4>(blocks, out, streams, common, std::make_integer_sequence<int, 4>{});
                break;
            case 3:
                lockstep<1, 3>(blocks, out, streams, common, std::make_integer_sequence<int, 3>{});
                break;
            case 2:
                lockstep<1, 2>(blocks, out, streams, common, std::make_integer_sequence<int, 2>{});
                break;
            default:
                lockstep<1, 1>(blocks, out, streams, common, std::make_integer_sequence<int, 1>{});
                break;
        }
    } else {
        if (two)
            lockstep<2, 2>(blocks, out, streams, common, std::make_integer_sequence<int, 4>{});
        else
            lockstep<2, 1>(blocks, out, streams, common, std::make_integer_sequence<int, 2>{});
    }
    // What is left: the shorter last block's partner, and lone last nibbles.
    for (int j = 0; j < n; ++j) {
        Stream& s = streams[j];
        for (int k = common; k < s.pairs; ++k) {
            const unsigned byte = s.nibbles[k];
            std::int16_t* o = s.out + std::size_t(2 * k) * stride;
            decodeOne(s.predictor, s.row, byte & 0xF, o);
            decodeOne(s.predictor, s.row, byte >> 4, o + stride);
        }
        if (s.lone) decodeOne(s.predictor, s.row, s.nibbles[s.pairs] & 0xF, s.out + std::size_t(2 * s.pairs) * stride);
    }
}

void decodeBlock(const std::uint8_t* block, int channels, int count, std::int16_t* out) {
    decodeBlocks(block, channels, std::min(count, int(kBlockFrames)), out);
}

std::vector<std::uint8_t> encode(const std::int16_t* samples, std::uint32_t frames, int channels) {
    std::vector<std::uint8_t> out(std::size_t(dataBytes(frames, channels)), 0);
    const std::uint64_t blocks = blockCount(frames);
    for (int c = 0; c < channels; ++c) {
        int carried = -1; // the step index where the previous block ended
        for (std::uint64_t b = 0; b < blocks; ++b) {
            const std::uint64_t first = b * kBlockFrames;
            const int count = int(std::min<std::uint64_t>(kBlockFrames, frames - first));
            const std::int16_t* s = samples + first * std::uint64_t(channels) + std::uint64_t(c);
            // Candidates: every index for the first block, else a few around the carried one.
            int lo = 0, hi = kMaxStepIndex, stride = 1;
            if (carried >= 0) {
                lo = std::max(0, carried - 8);
                hi = std::min(kMaxStepIndex, carried + 8);
                stride = 2;
            }
            // Index 0 is always tried too: a silent block stays exactly silent.
            int best = 0;
            std::uint64_t bestError = encodeChannel(s, channels, count, 0, nullptr, nullptr);
            for (int i = lo; i <= hi; i += stride) {
                const std::uint64_t e = encodeChannel(s, channels, count, i, nullptr, nullptr);
                if (e < bestError) {
                    bestError = e;
                    best = i;
                }
            }
            std::uint8_t* h = out.data() + b * blockBytes(channels) + std::size_t(c) * kChannelBytes;
            const std::uint16_t u = std::uint16_t(s[0]);
            h[0] = std::uint8_t(u);
            h[1] = std::uint8_t(u >> 8);
            h[2] = std::uint8_t(best);
            h[3] = 0;
            State end{};
            encodeChannel(s, channels, count, best, h + kHeaderBytes, &end);
            carried = end.index;
        }
    }
    return out;
}

std::vector<std::int16_t> decode(const std::uint8_t* bytes, std::uint32_t frames, int channels) {
    std::vector<std::int16_t> out(std::size_t(frames) * std::size_t(channels));
    const std::uint64_t blocks = blockCount(frames);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::uint64_t first = b * kBlockFrames;
        const int count = int(std::min<std::uint64_t>(kBlockFrames, frames - first));
        decodeBlock(bytes + b * blockBytes(channels), channels, count, out.data() + first * std::uint64_t(channels));
    }
    return out;
}

void compressLayer(ProjectLayer& layer) {
    if (layer.encoding != SampleEncoding::Pcm16 || layer.channels < 1 || layer.samples.empty()) return;
    if (layer.samples.size() % std::size_t(layer.channels) != 0) return; // not whole frames: validation refuses it
    const std::uint32_t frames = std::uint32_t(layer.samples.size() / std::size_t(layer.channels));
    layer.blocks = encode(layer.samples.data(), frames, layer.channels);
    layer.frames = frames;
    layer.encoding = SampleEncoding::ImaAdpcm;
    layer.samples.clear();
    layer.samples.shrink_to_fit();
}

} // namespace chime::adpcm
