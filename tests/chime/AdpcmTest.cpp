// AdpcmTest: the ADPCM codec and ADPCM layers in the project format — the
// decoder follows the IMA rules to the sample (worked sequences, clamping at
// full scale), music-like signals survive encoding with little error, silence
// stays exactly silent, every block decodes on its own with its first frame
// exact, and the writer and the loader refuse damaged ADPCM layers (run under
// AddressSanitizer too).
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/Format.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

namespace fmt = chime::format;
using adpcm::kBlockFrames;
using adpcm::kChannelBytes;

// A mono block with first sample `first`, step index `index` and every
// nibble `nibble` (the pad nibble left 0).
std::vector<std::uint8_t> uniformBlock(std::int16_t first, int index, int nibble) {
    std::vector<std::uint8_t> b(kChannelBytes, std::uint8_t(nibble | (nibble << 4)));
    b[0] = std::uint8_t(std::uint16_t(first));
    b[1] = std::uint8_t(std::uint16_t(first) >> 8);
    b[2] = std::uint8_t(index);
    b[3] = 0;
    b[kChannelBytes - 1] = std::uint8_t(nibble);
    return b;
}

TEST(AdpcmDecoder, FollowsTheImaStepsToTheSample) {
    struct Case {
        const char* what;
        std::int16_t first;
        int index;
        int nibble;
        std::vector<int> want; // frames 0.. of the block
    };
    const Case cases[] = {
        // step 7: 0 + 7 + 3 + 1 = 11, index 8; step 16: 2 + 16 + 8 + 4 = 30, index 16; step 34: 4 + 34 + 17 + 8.
        {"largest rise from index 0", 0, 0, 0x7, {0, 11, 41, 104}},
        {"largest fall", 0, 0, 0xF, {0, -11, -41, -104}},
        // Nibble 0 adds step / 8 and lowers the index by one: steps 7 (adds 0) stay at index 0.
        {"nibble 0 at the smallest step holds", 100, 0, 0x0, {100, 100, 100, 100}},
        // Nibble 1 from index 10 (step 19): 2 + 4 = 6, index 9 (step 17): 2 + 4 = 6, index 8 (16): 2 + 4.
        {"small steps shrink the index", 0, 10, 0x1, {0, 6, 12, 18}},
        // Nibble 4 from index 0: step 7 -> 0 + 7 = 7, index 2 (step 9): 1 + 9 = 10, index 4 (11): 1 + 11.
        {"nibble 4 adds the step", -5, 0, 0x4, {-5, 2, 12, 24}},
        // At the top, the predictor stops at full scale instead of wrapping.
        {"clamps at the top", 32700, 88, 0x7, {32700, 32767, 32767, 32767}},
        {"clamps at the bottom", -32700, 88, 0xF, {-32700, -32768, -32768, -32768}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> block = uniformBlock(c.first, c.index, c.nibble);
        ASSERT_TRUE(adpcm::blocksValid(block.data(), kBlockFrames, 1)) << c.what;
        std::vector<std::int16_t> out(kBlockFrames, 12345);
        adpcm::decodeBlock(block.data(), 1, int(kBlockFrames), out.data());
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(out[i], c.want[i]) << c.what << ", frame " << i;
    }
    // Step index 88 and the largest rise keep the index at 88 and the
    // predictor at full scale to the block's end.
    const std::vector<std::uint8_t> top = uniformBlock(0, 88, 0x7);
    std::vector<std::int16_t> out(kBlockFrames);
    adpcm::decodeBlock(top.data(), 1, int(kBlockFrames), out.data());
    EXPECT_EQ(out[1], 32767) << "4095 + 32767 + 16383 + 8191 from 0";
    EXPECT_EQ(out.back(), 32767);
}

// Music-like test signals: a chord with a slow tremolo, plucked notes with
// sharp attacks, and noise bursts like a hi-hat, in both channels.
std::vector<std::int16_t> musicLike(std::uint32_t frames, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<std::int16_t> s(std::size_t(frames) * std::size_t(channels));
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = i / 48000.0;
        for (int c = 0; c < channels; ++c) {
            double v = 0.0;
            for (double f : {174.6, 220.0, 261.6, 329.6})
                v +=
                    0.12 * std::sin(2 * std::numbers::pi * f * (1.0 + 0.002 * c) * t) * (0.8 + 0.2 * std::sin(3.0 * t));
            const double sinceNote = std::fmod(t, 0.25);
            v += 0.3 * std::exp(-sinceNote * 18.0) * std::sin(2 * std::numbers::pi * 880.0 * sinceNote);
            const double sinceHat = std::fmod(t + 0.125, 0.25);
            v += 0.08 * std::exp(-sinceHat * 60.0) * noise(rng);
            s[std::size_t(i) * std::size_t(channels) + std::size_t(c)] =
                std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        }
    }
    return s;
}

double snrDb(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    double signal = 0.0, error = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        signal += double(a[i]) * a[i];
        error += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    return 10.0 * std::log10(signal / std::max(error, 1e-9));
}

TEST(AdpcmCodec, MusicLikeSignalsSurviveWithLittleError) {
    for (int channels : {1, 2}) {
        const std::uint32_t frames = 48000 + 77; // the last block holds 77 frames
        const std::vector<std::int16_t> src = musicLike(frames, channels, 7u + unsigned(channels));
        const std::vector<std::uint8_t> blocks = adpcm::encode(src.data(), frames, channels);
        ASSERT_EQ(blocks.size(), adpcm::dataBytes(frames, channels));
        EXPECT_EQ(blocks.size(), (frames + 255) / 256 * 132u * unsigned(channels));
        ASSERT_TRUE(adpcm::blocksValid(blocks.data(), frames, channels));
        const std::vector<std::int16_t> back = adpcm::decode(blocks.data(), frames, channels);
        EXPECT_GT(snrDb(src, back), 30.0) << channels << " channels";
        // Each block's first frame is stored as it is.
        for (std::uint32_t f = 0; f < frames; f += kBlockFrames)
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(back[std::size_t(f) * channels + c], src[std::size_t(f) * channels + c]) << "frame " << f;
    }
    // A full-scale square wave: ADPCM needs a few frames to swing across an
    // edge, then it sits at the rail (clamped, never wrapped round).
    std::vector<std::int16_t> square(4096);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 64) % 2 ? 32767 : -32768;
    const auto blocks = adpcm::encode(square.data(), std::uint32_t(square.size()), 1);
    const auto back = adpcm::decode(blocks.data(), std::uint32_t(square.size()), 1);
    for (std::size_t i = 0; i < square.size(); ++i)
        if (i % 64 >= 24) {
            ASSERT_LT(std::abs(int(back[i]) - square[i]), 1000) << "frame " << i;
        }
}

TEST(AdpcmCodec, SilenceStaysExactlySilent) {
    // Silence alone, and silence in whole blocks after a loud passage.
    std::vector<std::int16_t> quiet(1000, 0);
    auto blocks = adpcm::encode(quiet.data(), 1000, 1);
    EXPECT_EQ(adpcm::decode(blocks.data(), 1000, 1), quiet);

    std::vector<std::int16_t> s = musicLike(4 * kBlockFrames, 2, 3);
    s.resize(std::size_t(8 * kBlockFrames) * 2, 0);
    blocks = adpcm::encode(s.data(), 8 * kBlockFrames, 2);
    const auto back = adpcm::decode(blocks.data(), 8 * kBlockFrames, 2);
    for (std::size_t i = std::size_t(4 * kBlockFrames) * 2; i < back.size(); ++i)
        ASSERT_EQ(back[i], 0) << "sample " << i;
}

TEST(AdpcmCodec, EveryBlockDecodesOnItsOwn) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::uint32_t frames = 10 * kBlockFrames + 33;
        const std::vector<std::int16_t> src = musicLike(frames, channels, 11);
        const std::vector<std::uint8_t> blocks = adpcm::encode(src.data(), frames, channels);
        const std::vector<std::int16_t> whole = adpcm::decode(blocks.data(), frames, channels);
        const std::size_t size = std::size_t(adpcm::blockBytes(channels));
        const std::size_t ch = std::size_t(channels);
        for (std::uint32_t b = 0; b < adpcm::blockCount(frames); ++b) {
            // Only the block itself, in a buffer of its exact size, with every
            // other block's bytes gone.
            std::vector<std::uint8_t> alone(blocks.begin() + std::ptrdiff_t(b * size),
                                            blocks.begin() + std::ptrdiff_t((b + 1) * size));
            const int count = int(std::min<std::uint32_t>(kBlockFrames, frames - b * kBlockFrames));
            std::vector<std::int16_t> out(std::size_t(count) * ch);
            adpcm::decodeBlock(alone.data(), channels, count, out.data());
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], whole[std::size_t(b) * kBlockFrames * ch + i]) << "block " << b << ", sample " << i;
        }
        // Spans of several blocks decoded side by side give the same, from
        // any block on and for any length up to a span.
        const std::uint32_t span = adpcm::spanFrames(channels);
        for (std::uint32_t b = 0; b < adpcm::blockCount(frames); ++b) {
            for (std::uint32_t count : {span, span - 1, kBlockFrames + 1, kBlockFrames, 2u, 1u}) {
                const std::uint32_t first = b * kBlockFrames;
                count = std::min(count, frames - first);
                std::vector<std::int16_t> out(std::size_t(count) * ch);
                adpcm::decodeBlocks(blocks.data() + b * size, channels, int(count), out.data());
                for (std::size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], whole[std::size_t(first) * ch + i])
                        << "from block " << b << ", " << count << " frames";
            }
        }
    }
}

// -- ADPCM layers in the project format -------------------------------------------

// A looping event with a stereo ADPCM layer of 600 frames (three blocks, the
// last holding 88) and a 16-bit mono layer, and a one-shot ADPCM layer.
ProjectData adpcmProject() {
    ProjectData p;
    ProjectEvent music;
    music.path = "m";
    music.looping = true;
    ProjectLayer a = testing::sineLayer(480.0, 600, 0.4, 2);
    adpcm::compressLayer(a);
    ProjectLayer b = testing::sineLayer(700.0, 50, 0.3);
    music.layers = {a, b};
    ProjectEvent shot;
    shot.path = "s";
    ProjectLayer c = testing::sineLayer(300.0, 256, 0.3, 1, 22050);
    adpcm::compressLayer(c);
    shot.layers = {c};
    p.events = {music, shot};
    return p;
}

TEST(AdpcmLayers, RoundTripKeepsTheBlocksAsTheyAre) {
    const ProjectData p = adpcmProject();
    ASSERT_EQ(p.events[0].layers[0].encoding, SampleEncoding::ImaAdpcm);
    EXPECT_EQ(p.events[0].layers[0].frames, 600u);
    EXPECT_EQ(frameCount(p.events[0].layers[0]), 600u);
    EXPECT_TRUE(p.events[0].layers[0].samples.empty());
    EXPECT_EQ(p.events[0].layers[1].encoding, SampleEncoding::Pcm16);
    const std::vector<std::uint8_t> bytes = testing::bytesOf(p);
    ProjectData back;
    ASSERT_EQ(readProject(bytes.data(), bytes.size(), &back), OK);
    EXPECT_EQ(back, p);
    EXPECT_EQ(testing::bytesOf(back), bytes);
}

TEST(AdpcmLayers, WriterRefusesBrokenAdpcmLayers) {
    struct Case {
        const char* what;
        std::function<void(ProjectLayer&)> breakIt;
    };
    const Case cases[] = {
        {"no frames", [](ProjectLayer& l) { l.frames = 0; }},
        {"a block more than the frames need", [](ProjectLayer& l) { l.frames = 512; }},
        {"one byte short", [](ProjectLayer& l) { l.blocks.pop_back(); }},
        {"samples beside the blocks",
         [](ProjectLayer& l) {
             l.samples = {1, 2};
         }},
        {"step index 89", [](ProjectLayer& l) { l.blocks[kChannelBytes + 2] = 89; }},
        {"reserved header byte", [](ProjectLayer& l) { l.blocks[3] = 1; }},
        {"unknown encoding", [](ProjectLayer& l) { l.encoding = SampleEncoding(2); }},
        {"16-bit layer with blocks", [](ProjectLayer& l) { l.encoding = SampleEncoding::Pcm16; }},
    };
    for (const Case& c : cases) {
        ProjectData p = adpcmProject();
        c.breakIt(p.events[0].layers[0]);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(writeProject(p, &bytes), ERR_INVALID_PARAM) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
}

using Bytes = std::vector<std::uint8_t>;
std::uint32_t get(const Bytes& b, std::size_t at) { return fmt::readU32(b.data() + at); }
void put(Bytes& b, std::size_t at, std::uint32_t v) { fmt::writeU32(b.data() + at, v); }
std::size_t layerAt(const Bytes& b, int i) {
    return get(b, fmt::kFieldLayersOffset) + std::size_t(i) * fmt::kLayerSize;
}
// The file offset of byte `at` of layer i's data.
std::size_t dataAt(const Bytes& b, int i, std::size_t at) {
    return get(b, fmt::kFieldDataOffset) + get(b, layerAt(b, i) + fmt::kLayerFirstByte) + at;
}

Result load(const Bytes& bytes, ProjectData* out) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]); // ASan sees reads past the end
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return readProject(exact.get(), bytes.size(), out);
}

TEST(AdpcmLayers, LoaderRefusesDamagedAdpcmLayers) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const std::size_t block = std::size_t(adpcm::blockBytes(2));
    const Case cases[] = {
        {"unknown encoding", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerEncoding, 7); }},
        {"encoding of all ones", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerEncoding, 0xFFFFFFFFu); }},
        {"read as 16-bit", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerEncoding, 0); }},
        {"a block fewer than the frames need", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerFrameCount, 769); }},
        {"a block more than the frames need", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerFrameCount, 512); }},
        {"byte count not whole blocks",
         [](Bytes& b) {
             put(b, layerAt(b, 0) + fmt::kLayerByteCount, get(b, layerAt(b, 0) + fmt::kLayerByteCount) - 2);
         }},
        {"byte count one block short",
         [&](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerByteCount, std::uint32_t(2 * block)); }},
        {"byte count near 2^32", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerByteCount, 0xFFFFFF00u); }},
        {"frames of a 16-bit layer", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerFrameCount, 198); }},
        // Frames 513.. of the last block are sound, not the zero nibbles past an end.
        {"frame count ending inside the sound", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerFrameCount, 520); }},
        {"step index 89 in the first block", [](Bytes& b) { b[dataAt(b, 0, 2)] = 89; }},
        {"step index 255 in the right channel", [&](Bytes& b) { b[dataAt(b, 0, block + kChannelBytes + 2)] = 255; }},
        {"step index 89 in the one-shot", [](Bytes& b) { b[dataAt(b, 2, 2)] = 89; }},
        {"reserved header byte", [&](Bytes& b) { b[dataAt(b, 0, 2 * block + 3)] = 1; }},
        {"pad nibble set", [](Bytes& b) { b[dataAt(b, 0, kChannelBytes - 1)] |= 0x10; }},
        {"a nibble past the layer's end", [&](Bytes& b) { b[dataAt(b, 0, 2 * block + 4 + 100)] = 0x01; }},
    };
    const Bytes good = testing::bytesOf(adpcmProject());
    {
        ProjectData ok;
        ASSERT_EQ(load(good, &ok), OK) << "the undamaged file loads";
    }
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        ProjectData out;
        EXPECT_EQ(load(b, &out), ERR_FILE_BAD) << c.what;
        EXPECT_TRUE(out.events.empty()) << c.what;
    }
    for (std::size_t n = 0; n < good.size(); n += 3) {
        ProjectData out;
        EXPECT_NE(load(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)), &out), OK) << "cut at " << n;
    }
}

} // namespace
} // namespace chime
