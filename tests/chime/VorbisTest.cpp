// VorbisTest: Ogg Vorbis layers in the project format and the decoder's
// cursor over them. A round trip keeps the stream byte for byte; the writer
// refuses broken Vorbis layers; both loaders refuse damaged streams with the
// rule each broke and the same offset; the cursor gives the same frames
// wherever it starts and however it jumps; a page that changes under it is
// silence, and what lies after it still plays.
// Run under AddressSanitizer too.
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include "platform/chime/project/Format.h"
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"
#include "platform/chime/project/VorbisStream.h"
#include "tests/chime/ProjectFixtures.h"
#include "tests/chime/VorbisFixtures.h"

namespace chime {
namespace {

namespace fmt = chime::format;
using Bytes = std::vector<std::uint8_t>;

// Writes one project into memory and turns it against the writer, the two loaders and the decoding
// cursor. The byte helpers find records and Ogg pages in the written file from its own header
// fields, so a damage case can change one field of a copy and then renew the page's checksum,
// leaving the intended rule as the one that breaks. The cursor tests use the first layer's stream
// alone: the check fills the index that a cursor is opened with, and one straight decode is the
// reference for the other reads.
std::uint32_t get(const Bytes& b, std::size_t at) { return fmt::readU32(b.data() + at); }
void put(Bytes& b, std::size_t at, std::uint32_t v) { fmt::writeU32(b.data() + at, v); }
// Records lie one after another across events, so `i` counts through the whole project: 0 and 1
// are the music's layers, 2 is the one-shot's.
std::size_t layerAt(const Bytes& b, int i) {
    return get(b, fmt::kFieldLayersOffset) + std::size_t(i) * fmt::kLayerSize;
}
// A record's first byte counts from the start of the data section, not of the file, so both
// offsets are added.
std::size_t dataOf(const Bytes& b, int i) {
    return get(b, fmt::kFieldDataOffset) + get(b, layerAt(b, i) + fmt::kLayerFirstByte);
}

// The file offsets of a Vorbis layer's pages.
std::vector<std::size_t> pagesOf(const Bytes& b, int layer) {
    std::vector<std::size_t> pages;
    // The byte count leaves out the zero byte that pads an odd-sized stream, so the walk ends with
    // the last page.
    const std::size_t end = dataOf(b, layer) + get(b, layerAt(b, layer) + fmt::kLayerByteCount);
    // An Ogg page header has 27 fixed bytes. Stopping when fewer remain keeps the segment count at
    // byte 26 inside the stream.
    for (std::size_t at = dataOf(b, layer); at + 27 <= end;) {
        pages.push_back(at);
        // A page is its fixed header, one table byte for each segment, and the segments
        // themselves. Two segments of 255 and 10 bytes give 27 + 2 + 265 = 294.
        std::size_t n = 27 + b[at + 26];
        for (std::size_t k = 0; k < b[at + 26]; ++k) n += b[at + 27 + k];
        at += n;
    }
    return pages;
}
// Takes the length from the segment table as it stands now, so it must run after any change to
// that table.
std::size_t pageBytes(const Bytes& b, std::size_t at) {
    std::size_t n = 27 + b[at + 26];
    for (std::size_t k = 0; k < b[at + 26]; ++k) n += b[at + 27 + k];
    return n;
}
// Gives the page at `at` the checksum of what it now holds.
void makeGood(Bytes& b, std::size_t at) {
    // Ogg computes the checksum with its own field set to zero, so the old value has to go before
    // the sum is taken.
    put(b, at + 22, 0);
    put(b, at + 22, vorbis::crc32(b.data() + at, pageBytes(b, at)));
}

// Two seconds of a chord under bursts of noise: enough sound to fill a
// few pages at a low quality.
ProjectLayer busyLayer() {
    ProjectLayer l = testing::sineLayer(400.0, 96000, 0.2, 2);
    const ProjectLayer low = testing::sineLayer(300.0, 96000, 0.15, 2);
    // The fixed seed makes each call give the same samples. The cursor test calls this again to
    // get the source it compares the decoded sound with.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 2500.0);
    for (std::size_t f = 0; f < 96000; ++f) {
        // Each burst starts at full strength every 12000 frames and has fallen to exp(-4.8), under
        // one hundredth, when the next begins: eight bursts in 96000 frames.
        const double burst = std::exp(-double(f % 12000) / 2500.0);
        for (std::size_t c = 0; c < 2; ++c) {
            // The noise is drawn anew for each channel, so left and right differ and the stream is
            // true stereo.
            const double v = double(l.samples[2 * f + c]) + low.samples[2 * f + c] + burst * noise(random);
            // Converting a double outside the range of int16_t is undefined, and the noise has no
            // upper bound, so the sum is clamped first.
            l.samples[2 * f + c] = std::int16_t(std::clamp(v, -32000.0, 32000.0));
        }
    }
    return l;
}

// Music of two Vorbis layers (the busy stereo one; a mono tone at 44.1 kHz)
// and a 16-bit one-shot.
ProjectData vorbisProject() {
    ProjectData p;
    ProjectEvent music;
    music.path = testing::kMusicPath;
    music.looping = true;
    music.parameters = {{"Start", 0.0f, 1.0f, 0.0f}};
    ProjectLayer a = testing::vorbisLayer(busyLayer());
    a.curves = {{0, {{0.0f, 0.5f}, {1.0f, 1.0f}}}};
    // The edges differ, 1024 frames by default for the first layer and 512 for the second, so a
    // lead or tail stored with the wrong layer would show.
    music.layers = {a, testing::vorbisLayer(testing::sineLayer(441.0, 8820, 0.4, 1, 44100), 0.3f, 512)};
    ProjectEvent shot;
    shot.path = testing::kOneShotPaths[0];
    shot.layers = {testing::sineLayer(700.0, 480, 0.5)};
    // The order fixes the record numbers the tests use: the one-shot has to stay the third layer.
    p.events = {music, shot};
    return p;
}

// Encoded on first use and then shared by the tests, so it is const; a test that damages it works
// on a copy.
const Bytes& goodFile() {
    static const Bytes b = testing::bytesOf(vorbisProject());
    return b;
}

TEST(VorbisLayers, RoundTripKeepsTheStreamByteForByte) {
    const ProjectData p = vorbisProject();
    const Bytes& bytes = goodFile();
    ASSERT_FALSE(bytes.empty());
    ProjectData back;
    ASSERT_EQ(readProject(bytes.data(), bytes.size(), &back), OK);
    EXPECT_EQ(back, p);
    // Writing what was loaded must give the same file again, which also covers the padding and
    // offsets that a ProjectData does not show.
    EXPECT_EQ(testing::bytesOf(back), bytes);
    // Each stream where its record says, and an odd-sized one followed by a zero byte.
    bool odd = false;
    // Reads the fields straight from the bytes, so a mistake shared by the reader and the writer
    // cannot cancel itself out.
    for (int i = 0; i < 2; ++i) {
        const ProjectLayer& l = p.events[0].layers[std::size_t(i)];
        ASSERT_EQ(get(bytes, layerAt(bytes, i) + fmt::kLayerByteCount), l.vorbis.size());
        EXPECT_EQ(std::memcmp(bytes.data() + dataOf(bytes, i), l.vorbis.data(), l.vorbis.size()), 0);
        if (l.vorbis.size() % 2 == 1) {
            odd = true;
            EXPECT_EQ(bytes[dataOf(bytes, i) + l.vorbis.size()], 0);
        }
        EXPECT_EQ(get(bytes, layerAt(bytes, i) + fmt::kLayerLeadFrames), l.leadFrames);
        EXPECT_EQ(get(bytes, layerAt(bytes, i) + fmt::kLayerTailFrames), l.tailFrames);
    }
    EXPECT_TRUE(odd) << "the fixture no longer has an odd-sized stream: give it one";
}

TEST(VorbisLayers, WriterRefusesBrokenVorbisLayers) {
    struct Case {
        const char* what;
        std::function<void(ProjectData&)> breakIt;
    };
    const Case cases[] = {
        {"in a one-shot", [](ProjectData& p) { p.events[1].layers[0] = p.events[0].layers[1]; }},
        {"no stream", [](ProjectData& p) { p.events[0].layers[0].vorbis.clear(); }},
        {"a frame more than the stream holds", [](ProjectData& p) { ++p.events[0].layers[0].frames; }},
        {"a lead frame fewer", [](ProjectData& p) { --p.events[0].layers[0].leadFrames; }},
        {"a lead above the limit",
         [](ProjectData& p) { p.events[0].layers[0].leadFrames = vorbis::kMaxEdgeFrames + 1; }},
        {"mono for a stereo stream", [](ProjectData& p) { p.events[0].layers[0].channels = 1; }},
        {"another rate", [](ProjectData& p) { p.events[0].layers[1].sampleRate = 48000; }},
        {"samples beside the stream",
         [](ProjectData& p) {
             // Two samples are one whole stereo frame, so their count fits the layer's channels
             // and their presence is what breaks the rule.
             p.events[0].layers[0].samples = {1, 2};
         }},
        {"a stream cut short", [](ProjectData& p) { p.events[0].layers[0].vorbis.resize(3000); }},
        {"a lead on a 16-bit layer", [](ProjectData& p) { p.events[1].layers[0].leadFrames = 4; }},
        {"a stream on a 16-bit layer", [](ProjectData& p) { p.events[1].layers[0].vorbis = {1}; }},
    };
    for (const Case& c : cases) {
        // Each case breaks a fresh project. The round trip shows that the unbroken one is written,
        // so a refusal comes from the case's own change.
        ProjectData p = vorbisProject();
        c.breakIt(p);
        Bytes bytes;
        EXPECT_EQ(writeProject(p, &bytes), ERR_INVALID_PARAM) << c.what;
        // A refusal must leave the output empty, with no half-written file in it.
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
}

TEST(VorbisLayers, BothLoadersRefuseDamagedStreamsWithTheRuleTheyBreak) {
    const Bytes& good = goodFile();
    const std::vector<std::size_t> pages = pagesOf(good, 0);
    // The cases change pages 2 and 3 and the last page separately. With five or more pages, the
    // last is none of the others.
    ASSERT_GE(pages.size(), 5u);
    const std::size_t audio = pages[2], last = pages.back();
    // The setup header's first codebook: after "\x05vorbis" and the count.
    const auto setup = std::search(good.begin() + std::ptrdiff_t(pages[1]), good.begin() + std::ptrdiff_t(pages[2]),
                                   std::begin("\x05vorbis"), std::end("\x05vorbis") - 1);
    // A failed search returns the end of its range, and the codebook offset would then point into
    // the audio.
    ASSERT_NE(setup, good.begin() + std::ptrdiff_t(pages[2]));
    const std::size_t codebook = std::size_t(setup - good.begin()) + 8;
    int odd = -1;
    for (int i = 0; i < 2; ++i)
        if (get(good, layerAt(good, i) + fmt::kLayerByteCount) % 2 == 1) odd = i;
    // Without an odd-sized stream there is no padding byte to damage, and -1 would be used as a
    // layer number below.
    ASSERT_GE(odd, 0);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* rule;
        std::size_t at; // where the rule is said to be broken
    };
    const std::size_t first = dataOf(good, 0);
    const std::size_t layer0 = layerAt(good, 0), shot = layerAt(good, 2);
    // Changes inside a page are mostly followed by a new checksum, or the checksum rule would be
    // reported instead. The capture pattern case does without one, which shows that the pattern is
    // tested before the checksum. Changes to layer records need none, as the sums cover just the
    // pages.
    const Case cases[] = {
        {"a byte of audio", [&](Bytes& b) { b[audio + 200] ^= 0x40; }, "vorbis: a page's checksum does not match",
         audio},
        {"the capture pattern", [&](Bytes& b) { b[audio + 1] = 'h'; },
         "vorbis: not an Ogg page (capture pattern, version or flags)", audio},
        {"a page's sequence number",
         [&](Bytes& b) {
             // Byte 18 of a page holds its sequence number. This is the stream's third page, so 7
             // does not follow on from the one before.
             put(b, audio + 18, 7);
             makeGood(b, audio);
         },
         "vorbis: a page out of sequence or of another stream", audio},
        {"a page of another stream",
         [&](Bytes& b) {
             // Byte 14 holds the stream's serial number; one more makes this page belong to some
             // other stream.
             put(b, pages[3] + 14, get(b, pages[3] + 14) + 1);
             makeGood(b, pages[3]);
         },
         "vorbis: a page out of sequence or of another stream", pages[3]},
        {"the first page not marked first",
         [&](Bytes& b) {
             // Byte 5 holds the flags. Zero takes away 0x02, the mark of a stream's first page.
             b[first + 5] = 0;
             makeGood(b, first);
         },
         "vorbis: the first page does not begin the stream, or another page does", first},
        {"an audio page marked last",
         [&](Bytes& b) {
             // 0x04 marks a stream's last page, and here more pages follow.
             b[audio + 5] |= 0x04;
             makeGood(b, audio);
         },
         "vorbis: the last page does not end the stream", audio},
        {"mono in the identification header",
         [&](Bytes& b) {
             // The identification packet is short enough for one segment, so it starts at 27 + 1 =
             // 28. Its channel count follows seven bytes of type and name and four of version, at
             // 11.
             b[first + 28 + 11] = 1;
             makeGood(b, first);
         },
         "vorbis: channels or sample rate differ from the layer's", first},
        {"another rate in the identification header",
         [&](Bytes& b) {
             put(b, first + 28 + 12, 44100);
             makeGood(b, first);
         },
         "vorbis: channels or sample rate differ from the layer's", first},
        {"block sizes the wrong way round",
         [&](Bytes& b) {
             // One byte holds both block sizes as powers of two, the short one in the low half.
             // Swapping the halves turns 0xB8 into 0x8B, a short block of 2048 and a long one of
             // 256.
             b[first + 28 + 28] = std::uint8_t((b[first + 28 + 28] >> 4) | (b[first + 28 + 28] << 4));
             makeGood(b, first);
         },
         "vorbis: the identification header is invalid", first},
        {"a codebook's sync pattern",
         [&](Bytes& b) {
             // Flipping each bit is sure to change the byte. The failure is expected at the last
             // byte before the first audio page, where the headers end, and not at the codebook.
             b[codebook] ^= 0xFF;
             makeGood(b, pages[1]);
         },
         "vorbis: the headers do not set up a decoder", first + pages[2] - pages[0] - 1},
        {"the last page a frame longer",
         [&](Bytes& b) {
             // Byte 6 starts the granule position, which on the last page sets where the stream
             // ends. The layer accounts for 1024 + 96000 + 1024 = 98048 frames, and the stream now
             // claims 98049.
             put(b, last + 6, get(b, last + 6) + 1);
             makeGood(b, last);
         },
         "vorbis: the decoded length differs from the layer's lead, frames and tail", last},
        {"granule positions going backwards",
         [&](Bytes& b) {
             // Position 1 lies before the end of the previous page, so the order is broken
             // although the page's checksum is right.
             put(b, pages[3] + 6, 1);
             makeGood(b, pages[3]);
         },
         "vorbis: granule positions go backwards or are missing", pages[3]},
        {"the layer a frame shorter",
         [&](Bytes& b) { put(b, layer0 + fmt::kLayerFrameCount, get(b, layer0 + fmt::kLayerFrameCount) - 1); },
         "vorbis: the decoded length differs from the layer's lead, frames and tail", last},
        {"a lead frame more",
         [&](Bytes& b) { put(b, layer0 + fmt::kLayerLeadFrames, get(b, layer0 + fmt::kLayerLeadFrames) + 1); },
         "vorbis: the decoded length differs from the layer's lead, frames and tail", last},
        {"a tail above the limit",
         [&](Bytes& b) { put(b, layer0 + fmt::kLayerTailFrames, vorbis::kMaxEdgeFrames + 1); },
         "layer: lead or tail above 65536 frames", layer0},
        {"a lead on the 16-bit one-shot", [&](Bytes& b) { put(b, shot + fmt::kLayerLeadFrames, 1); },
         "layer: lead or tail frames on a layer that is not Ogg Vorbis", shot},
        {"the one-shot marked Ogg Vorbis",
         [&](Bytes& b) { put(b, shot + fmt::kLayerEncoding, std::uint32_t(SampleEncoding::OggVorbis)); },
         "layer: Ogg Vorbis in an event that does not loop", shot},
        {"no stream at all", [&](Bytes& b) { put(b, layer0 + fmt::kLayerByteCount, 0); },
         "layer: an Ogg Vorbis layer without a stream", layer0},
        {"the byte after an odd-sized stream",
         [&](Bytes& b) { b[dataOf(b, odd) + get(b, layerAt(b, odd) + fmt::kLayerByteCount)] = 1; },
         "layer: the byte after an odd-sized stream is not 0",
         dataOf(good, odd) + get(good, layerAt(good, odd) + fmt::kLayerByteCount)},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        ProjectData inMemory, streamed;
        LoadFailure whyInMemory, whyStreamed;
        EXPECT_EQ(readProject(b.data(), b.size(), &inMemory, &whyInMemory), ERR_FILE_BAD) << c.what;
        EXPECT_STREQ(whyInMemory.rule, c.rule) << c.what;
        EXPECT_EQ(whyInMemory.offset, c.at) << c.what;
        const testing::ProjectFile file(b, "chime_vorbis_damaged");
        std::vector<SampleSpan> spans;
        // Has to be -1 still after the refusal, so the caller is left with no descriptor to close.
        int fd = -1;
        EXPECT_EQ(readProjectStreaming(file.path.c_str(), &streamed, &spans, &fd, &whyStreamed), ERR_FILE_BAD)
            << c.what;
        EXPECT_STREQ(whyStreamed.rule, c.rule) << c.what;
        EXPECT_EQ(whyStreamed.offset, c.at) << c.what;
        EXPECT_EQ(fd, -1) << c.what;
    }
    // Cuts start with an empty file and stay short of the whole one. The step of 97 is odd, so
    // they fall at even and odd offsets alike. The error may differ by place, so any refusal will
    // do.
    for (std::size_t n = 0; n < good.size(); n += 97) {
        ProjectData out;
        EXPECT_NE(readProject(good.data(), n, &out), OK) << "cut at " << n;
    }
}

// The stream of the fixture's first layer, checked.
struct Stream {
    Stream() : layer(vorbisProject().events[0].layers[0]) {
        // Points into this object's own layer without copying it: the layer must outlive the
        // cursors, and a copied Stream would still read the original's bytes.
        bytes = vorbis::Bytes{layer.vorbis.data(), -1, 0, std::uint32_t(layer.vorbis.size())};
        vorbis::Problem problem;
        // The expected length is summed in 64 bits, and the check must find just that many frames.
        ok = vorbis::check(bytes, {2, 48000, std::uint64_t(layer.leadFrames) + layer.frames + layer.tailFrames}, &index,
                           &problem);
    }
    // Decodes the whole stream with a new cursor in one read, two samples to a frame. It uses
    // EXPECT because ASSERT cannot return from a function with a result.
    std::vector<std::int16_t> linear() const {
        vorbis::VorbisStream s;
        std::vector<std::int16_t> out(std::size_t(index.frames) * 2);
        EXPECT_TRUE(s.open(bytes, index));
        EXPECT_TRUE(s.read(0, std::uint32_t(index.frames), out.data()));
        return out;
    }
    ProjectLayer layer;
    vorbis::Bytes bytes;
    vorbis::StreamIndex index;
    // To be asserted before the index is used, as a failed check leaves no index to rely on.
    bool ok = false;
};

TEST(VorbisCursor, GivesTheSameFramesWhereverItStartsAndHoweverItJumps) {
    Stream st;
    ASSERT_TRUE(st.ok);
    ASSERT_GE(st.index.pages.size(), 4u);
    const std::vector<std::int16_t> all = st.linear();
    // The decoded layer is the one coded, well above its error.
    double signal = 0, error = 0;
    const ProjectLayer source = busyLayer();
    for (std::size_t i = 0; i < source.samples.size(); ++i) {
        const double want = source.samples[i];
        // The decoded stream begins with the lead, so source sample 0 is compared with sample 1024
        // * 2 = 2048.
        const double got = all[std::size_t(st.layer.leadFrames) * 2 + i];
        signal += want * want;
        error += (got - want) * (got - want);
    }
    // 15 dB means that the signal holds about 32 times the energy of the error.
    EXPECT_GT(10.0 * std::log10(signal / error), 15.0);

    struct Jump {
        std::uint64_t from;
        std::uint32_t count;
    };
    const std::uint64_t total = st.index.frames;
    const Jump jumps[] = {
        {0, 100},
        {100, 700},
        {60000, 512},
        {3000, 5}, // back to the start
        {total - 1, 1},
        {12345, 9000},
        {6000, 1},
        {total - 600, 600}, // the stream's end
        {50000, 30000},
        {40000, 10},
        {st.index.pages[2].granule > 0 ? std::uint64_t(st.index.pages[2].granule) : 0, 2000},
        {0, std::uint32_t(total)},
    };
    // One cursor makes all the jumps, so each starts from the state the one before left behind.
    vorbis::VorbisStream s;
    ASSERT_TRUE(s.open(st.bytes, st.index));
    for (const Jump& j : jumps) {
        std::vector<std::int16_t> got(std::size_t(j.count) * 2);
        ASSERT_TRUE(s.read(j.from, j.count, got.data())) << j.from;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + std::ptrdiff_t(j.from * 2))) << "from " << j.from;
    }
    std::int16_t none[2];
    EXPECT_FALSE(s.read(total, 1, none)) << "past the end";
    // A read is granted whole or refused: the first of these two frames exists, the second does
    // not.
    EXPECT_FALSE(s.read(total - 1, 2, none)) << "running past the end";
}

TEST(VorbisCursor, APageThatChangedIsSilenceAndWhatFollowsItStillPlays) {
    Stream st;
    ASSERT_TRUE(st.ok);
    const std::vector<std::int16_t> all = st.linear();
    // The stream's bytes as the cursor reads them, changed under it.
    std::vector<std::uint8_t> live = st.layer.vorbis;
    vorbis::Bytes bytes = st.bytes;
    // The cursor reads the copy, while the index still describes the stream as it was when
    // checked.
    bytes.memory = live.data();
    vorbis::VorbisStream s;
    ASSERT_TRUE(s.open(bytes, st.index));
    // After it was checked and opened, before it reads the audio (a run of
    // pages, once read, is what it plays).
    const vorbis::Page& hit = st.index.pages[3];
    // Half the page's length is well past its header, so sound is hit and not a field. XOR with a
    // value other than 0 always changes the byte, and doing it again restores it.
    live[hit.offset + hit.bytes / 2] ^= 0x5A;
    // Read as the engine does, span after span, to the end.
    std::vector<std::int16_t> got(512 * 2);
    std::uint64_t firstLost = 0, lastLost = 0;
    bool lost = false;
    // Whole spans only: 98048 frames make 191 of them, and the last 256 frames are not read.
    for (std::uint64_t at = 0; at + 512 <= st.index.frames; at += 512) {
        if (!s.read(at, 512, got.data())) {
            if (!lost) firstLost = at;
            lost = true;
            lastLost = at;
            continue;
        }
        // A read that succeeds must be exact, so damaged sound cannot pass as played.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + std::ptrdiff_t(at * 2))) << at;
    }
    ASSERT_TRUE(lost) << "the changed page was played";
    // What was lost lies around the changed page, not beyond the next few.
    EXPECT_LE(firstLost, std::uint64_t(hit.granule));
    // Page 3 is the changed one, so the loss may reach to the end of the second page after it.
    EXPECT_LE(lastLost, std::uint64_t(st.index.pages[5].granule));
    // Put back, it plays again, from anywhere.
    live[hit.offset + hit.bytes / 2] ^= 0x5A;
    // The same cursor must recover, so a failed page may not be remembered as bad.
    ASSERT_TRUE(s.read(firstLost, 512, got.data()));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + std::ptrdiff_t(firstLost * 2)));
}

TEST(VorbisCursor, AStopEndsAReadBeforeItReadsAnotherPage) {
    Stream st;
    ASSERT_TRUE(st.ok);
    vorbis::VorbisStream s;
    std::atomic<bool> stop{false};
    // The cursor keeps the address, so later changes to `stop` reach it without another call.
    s.stopOn(&stop);
    ASSERT_TRUE(s.open(st.bytes, st.index));
    std::vector<std::int16_t> got(512 * 2);
    ASSERT_TRUE(s.read(0, 512, got.data()));
    stop = true;
    // Frame 60000 is far from what the first read needed, so this one cannot be served from pages
    // already read.
    EXPECT_FALSE(s.read(60000, 512, got.data())) << "pages ahead were read after the stop";
    stop = false;
    // The same read works once the flag is cleared: a stop does not spoil the cursor.
    EXPECT_TRUE(s.read(60000, 512, got.data()));
}

} // namespace
} // namespace chime
