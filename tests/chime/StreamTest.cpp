// StreamTest: the music played from the open project file. It must sound as
// the same project loaded into memory, and the streaming loader must refuse
// what the in-memory one refuses, with the same result and the same rule.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <gtest/gtest.h>
#include "ProjectFixtures.h"
#include "VorbisFixtures.h"
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/dsp/Limiter.h"
#include "platform/chime/project/Format.h"
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/VorbisStream.h"

namespace chime {
namespace {

using testing::OfflineEngine;
using testing::ProjectFile;

struct LayerCase {
    const char* name;
    int channels;
    int sampleRate;
    SampleEncoding encoding;
    friend void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
};

// Music of two looping layers (one shaped by "Start") longer than a ring
// holds, and one effect.
ProjectData streamProject(const LayerCase& c) {
    ProjectData p;
    ProjectEvent music;
    music.path = testing::kMusicPath;
    music.looping = true;
    music.parameters = {{"Start", 0.0f, 1.0f, 0.0f}};
    ProjectLayer a = testing::codedLayer(testing::sineLayer(330.0, 30011, 0.4, c.channels, c.sampleRate), c.encoding);
    a.curves = {{0, {{0.0f, 0.2f}, {1.0f, 1.0f}}}};
    ProjectLayer b = testing::codedLayer(testing::sineLayer(97.0, 21000, 0.3, c.channels, c.sampleRate), c.encoding);
    music.layers = {a, b};
    p.events.push_back(music);
    ProjectEvent shot;
    shot.path = testing::kOneShotPaths[0];
    shot.layers = {testing::sineLayer(700.0, 4000, 0.5)};
    p.events.push_back(shot);
    return p;
}

// Renders the music with "Start" moved half-way (so gains ramp) and the
// effect fired, from an engine that has the project loaded.
std::vector<float> playMusic(OfflineEngine& engine) {
    Event* music = engine.event(testing::kMusicPath);
    EventParameter* start = engine.parameter(music, "Start");
    EXPECT_EQ(music->start(), OK);
    std::vector<float> out = engine.render(50000, 1000);
    EXPECT_EQ(start->setValue(0.8f), OK);
    Event* shot = engine.event(testing::kOneShotPaths[0]);
    EXPECT_EQ(shot->start(), OK);
    engine.render(out, 60000, 4096);
    EXPECT_EQ(engine.es->update(), OK);
    engine.render(out, 70000, 70000); // more than any ring holds, in one call
    return out;
}

class StreamedMusic : public ::testing::TestWithParam<LayerCase> {};

TEST_P(StreamedMusic, SoundsAsTheSameProjectInMemory) {
    const ProjectData project = streamProject(GetParam());
    OfflineEngine inMemory(project);
    const std::vector<float> expected = playMusic(inMemory);

    const ProjectFile file(testing::bytesOf(project), "chime_stream_same");
    OfflineEngine streamed(ProjectData{});
    ASSERT_EQ(streamed.es->load(file.path.c_str(), nullptr, nullptr), OK);
    const std::vector<float> got = playMusic(streamed);

    ASSERT_EQ(got.size(), expected.size());
    EXPECT_GT(testing::peakOf(got), 0.1f);
    float worst = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const float d = std::fabs(got[i] - expected[i]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    // ADPCM decodes span by span either way, and an Ogg Vorbis layer streams
    // from memory as from the file; a 16-bit layer in memory runs its gain
    // ramps across what are span ends when streamed, which rounds the ramp's
    // steps a little differently.
    const float allowed = GetParam().encoding == SampleEncoding::Pcm16 ? 1e-6f : 0.0f;
    EXPECT_LE(worst, allowed) << "at sample " << at;
}

INSTANTIATE_TEST_SUITE_P(Layers, StreamedMusic,
                         ::testing::Values(LayerCase{"AdpcmStereo", 2, 48000, SampleEncoding::ImaAdpcm},
                                           LayerCase{"AdpcmMono", 1, 48000, SampleEncoding::ImaAdpcm},
                                           LayerCase{"Pcm16Stereo", 2, 48000, SampleEncoding::Pcm16},
                                           LayerCase{"AdpcmStereoAt44k1", 2, 44100, SampleEncoding::ImaAdpcm},
                                           LayerCase{"Pcm16MonoAt32k", 1, 32000, SampleEncoding::Pcm16},
                                           LayerCase{"Pcm16StereoAt192k", 2, 192000, SampleEncoding::Pcm16},
                                           LayerCase{"AdpcmMonoAt96k", 1, 96000, SampleEncoding::ImaAdpcm},
                                           LayerCase{"VorbisStereo", 2, 48000, SampleEncoding::OggVorbis},
                                           LayerCase{"VorbisMono", 1, 48000, SampleEncoding::OggVorbis},
                                           LayerCase{"VorbisStereoAt44k1", 2, 44100, SampleEncoding::OggVorbis}),
                         [](const ::testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

// One looping Ogg Vorbis layer of two tones in whole periods (400 and 300 Hz
// in 12000 frames), read from its file.
struct VorbisLoop {
    VorbisLoop() {
        ProjectLayer pcm = testing::sineLayer(400.0, 12000, 0.2, 2);
        const ProjectLayer low = testing::sineLayer(300.0, 12000, 0.15, 2);
        for (std::size_t i = 0; i < pcm.samples.size(); ++i)
            pcm.samples[i] = std::int16_t(pcm.samples[i] + low.samples[i]);
        layer = testing::vorbisLayer(pcm);
        ProjectEvent music;
        music.path = testing::kMusicPath;
        music.looping = true;
        music.layers = {layer};
        project.events = {music};
        vorbis::StreamIndex index;
        vorbis::Problem problem;
        const vorbis::Bytes bytes{layer.vorbis.data(), -1, 0, std::uint32_t(layer.vorbis.size())};
        EXPECT_TRUE(vorbis::check(bytes, {2, 48000, std::uint64_t(layer.leadFrames) + layer.frames + layer.tailFrames},
                                  &index, &problem));
        vorbis::VorbisStream stream;
        decoded.resize(std::size_t(layer.frames) * 2);
        EXPECT_TRUE(stream.open(bytes, index) && stream.read(layer.leadFrames, layer.frames, decoded.data()));
    }
    ProjectLayer layer;
    ProjectData project;
    std::vector<std::int16_t> decoded; // the loop, as the stream decodes
};

TEST(StreamedVorbis, PlaysTheDecodedFramesExactlyAndRunsFromTheLoopsEndIntoItsStart) {
    const VorbisLoop loop;
    const std::size_t n = loop.layer.frames;
    const ProjectFile file(testing::bytesOf(loop.project), "chime_stream_loop");
    OfflineEngine engine(ProjectData{});
    ASSERT_EQ(engine.es->load(file.path.c_str(), nullptr, nullptr), OK);
    ASSERT_EQ(engine.event(testing::kMusicPath)->start(), OK);
    const std::vector<float> out = engine.render(int(3 * n + 2000), 512);
    // Past the fade-in, the output is the decoded loop again and again,
    // delayed by the master limiter's look-ahead: sample for sample.
    const std::size_t lag = dsp::Limiter::kLookAheadFrames;
    const std::size_t from = 4 * 4800 / 3; // after the 100 ms fade-in
    std::size_t differ = 0;
    for (std::size_t i = from; i < out.size() / 2; ++i)
        for (std::size_t c = 0; c < 2; ++c)
            if (out[2 * i + c] != float(loop.decoded[((i - lag) % n) * 2 + c]) / 32768.0f) ++differ;
    EXPECT_EQ(differ, 0u) << "samples other than the decoded loop's";
    // And the loop's end runs into its start as its frames run into each other.
    std::vector<float> left(n);
    for (std::size_t i = 0; i < n; ++i) left[i] = float(loop.decoded[2 * i]);
    float biggest = 0;
    for (std::size_t i = 1; i < n; ++i) biggest = std::max(biggest, std::fabs(left[i] - left[i - 1]));
    EXPECT_LE(std::fabs(left[0] - left[n - 1]), biggest) << "a step at the seam";
    EXPECT_GT(testing::peakOf(out), 0.2f);
}

class GarbageDuringPlay : public ::testing::TestWithParam<LayerCase> {};

TEST_P(GarbageDuringPlay, TheMusicFallsSilentAndTheEffectsPlayOn) {
    const ProjectData project = streamProject(GetParam());
    std::vector<std::uint8_t> bytes = testing::bytesOf(project);
    const ProjectFile file(bytes, "chime_stream_garbage");
    OfflineEngine engine(ProjectData{});
    ASSERT_EQ(engine.es->load(file.path.c_str(), nullptr, nullptr), OK);
    Event* music = engine.event(testing::kMusicPath);
    ASSERT_EQ(engine.parameter(music, "Start")->setValue(1.0f), OK);
    ASSERT_EQ(music->start(), OK);
    EXPECT_GT(testing::peakOf(engine.render(20000)), 0.1f) << "heard before";
    // The music's data overwritten in place with noise, the file's size kept.
    const std::size_t dataAt = format::readU32(bytes.data() + format::kFieldDataOffset);
    const std::size_t layersAt = format::readU32(bytes.data() + format::kFieldLayersOffset);
    const std::size_t second = layersAt + format::kLayerSize;
    const std::size_t end = dataAt + format::readU32(bytes.data() + second + format::kLayerFirstByte) +
                            format::readU32(bytes.data() + second + format::kLayerByteCount);
    std::mt19937 random(11);
    for (std::size_t i = dataAt; i < end; ++i) bytes[i] = std::uint8_t(random());
    ASSERT_NO_FATAL_FAILURE(file.write(bytes, 0, bytes.size()));
    // Once what was read before is played (the spans ahead, and what a
    // layer read at the start of its pass), silence, however long.
    engine.render(70000);
    const std::vector<float> after = engine.render(60000);
    EXPECT_EQ(testing::peakOf(after), 0.0f) << "the music plays what is in the file now";
    ASSERT_EQ(engine.event(testing::kOneShotPaths[0])->start(), OK);
    EXPECT_GT(testing::peakOf(engine.render(4000)), 0.1f) << "the effect is not heard";
}

INSTANTIATE_TEST_SUITE_P(Codings, GarbageDuringPlay,
                         ::testing::Values(LayerCase{"Pcm16", 2, 48000, SampleEncoding::Pcm16},
                                           LayerCase{"Adpcm", 1, 48000, SampleEncoding::ImaAdpcm},
                                           LayerCase{"Vorbis", 2, 48000, SampleEncoding::OggVorbis}),
                         [](const ::testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

// A project whose music layer spans more than one run of blocks the loader
// checks at a time, and whose effect is ADPCM too.
ProjectData checkedProject() {
    ProjectData p = streamProject({"", 2, 48000, SampleEncoding::ImaAdpcm});
    ProjectLayer long_ = testing::sineLayer(220.0, 70000, 0.3, 1);
    adpcm::compressLayer(long_);
    p.events[0].layers.push_back(long_);
    adpcm::compressLayer(p.events[1].layers[0]);
    return p;
}

TEST(StreamingLoader, RefusesWhatTheLoaderInMemoryRefusesAndSaysTheSame) {
    const std::vector<std::uint8_t> good = testing::bytesOf(checkedProject());
    FileBytes fileBytes;
    ASSERT_TRUE(fileBytes.allocate(good.size()));
    std::memcpy(fileBytes.data(), good.data(), good.size());
    ProjectData unused;
    std::vector<SampleSpan> spans;
    ASSERT_EQ(readProjectInPlace(fileBytes, &unused, &spans), OK);
    ASSERT_EQ(spans.size(), 4u); // the music's three layers, the effect
    const std::size_t longLayer = spans[2].offset, effect = spans[3].offset;
    const std::size_t stereoBlock = adpcm::blockBytes(2), monoBlock = adpcm::blockBytes(1);

    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        bool cut; // the file ends at `at`
    };
    const Damage damages[] = {
        {"intact", 0, 0, false},
        {"cut by one byte", good.size() - 1, 0, true},
        {"cut inside the header", 40, 0, true},
        {"magic", 0, 'X', false},
        {"step index of the music's first block", spans[0].offset + 2, 89, false},
        {"reserved byte of a stereo block's right channel", spans[1].offset + stereoBlock + 132 + 3, 1, false},
        {"step index of the first block of the second run checked", longLayer + 256 * monoBlock + 2, 200, false},
        {"pad nibble of the long layer's last block", longLayer + spans[2].bytes - 1, 0x10, false},
        {"step index of the effect's block", effect + 2, 90, false},
    };
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bytes = good;
        if (d.cut)
            bytes.resize(d.at);
        else if (d.at > 0 || d.value != 0)
            bytes[d.at] = d.value;
        LoadFailure inMemory, streaming;
        ProjectData a, b;
        const Result expected = readProject(bytes.data(), bytes.size(), &a, &inMemory);
        const ProjectFile file(bytes, "chime_stream_damaged");
        std::vector<SampleSpan> found;
        int fd = -1;
        const Result got = readProjectStreaming(file.path.c_str(), &b, &found, &fd, &streaming);
        EXPECT_EQ(got, expected) << d.what;
        EXPECT_STREQ(streaming.rule, inMemory.rule) << d.what;
        EXPECT_EQ(streaming.offset, inMemory.offset) << d.what;
        if (got == OK) {
            EXPECT_GE(fd, 0) << d.what;
            // The effect's blocks are held; the music's stay in the file.
            EXPECT_EQ(b.events[1].layers[0].blocks, a.events[1].layers[0].blocks) << d.what;
            for (const ProjectLayer& l : b.events[0].layers) {
                EXPECT_TRUE(l.blocks.empty() && l.samples.empty()) << d.what;
                EXPECT_GT(l.frames, 0u) << d.what;
            }
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1) << d.what;
        }
    }
    ProjectData none;
    std::vector<SampleSpan> found;
    int fd = -1;
    EXPECT_EQ(readProjectStreaming("/nonexistent/Gemmolia.fev", &none, &found, &fd), ERR_FILE_NOTFOUND);
    EXPECT_EQ(readProjectStreaming(std::filesystem::temp_directory_path().c_str(), &none, &found, &fd), ERR_FILE_READ);
}

} // namespace
} // namespace chime
