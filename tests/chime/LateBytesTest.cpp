// LateBytesTest: a project whose music comes after its load, as a browser
// page delivers it. The loader holds the music's layers back and refuses late
// bytes that hold anything else; once the bytes are in, the checks it left
// out are made as strictly as a load makes them; and the engine keeps the
// music silent at its first frame until then, and then plays it as a music
// started at that moment.
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <gtest/gtest.h>
#include "ProjectFixtures.h"
#include "VorbisFixtures.h"
#include "platform/chime/LateBytes.h"
#include "platform/chime/project/FileAccess.h"
#include "platform/chime/project/ProjectLoader.h"

namespace chime {
namespace {

using testing::OfflineEngine;
using testing::ProjectFile;
using Bytes = std::vector<std::uint8_t>;

struct Coding {
    const char* name;
    SampleEncoding encoding;
    friend void PrintTo(const Coding& c, std::ostream* os) { *os << c.name; }
};

// The music's layers in each coding the engine plays, for the suites below.
const Coding kCodings[] = {
    {"OggVorbis", SampleEncoding::OggVorbis}, {"Adpcm", SampleEncoding::ImaAdpcm}, {"Pcm16", SampleEncoding::Pcm16}};
std::string codingName(const ::testing::TestParamInfo<Coding>& testInfo) { return testInfo.param.name; }

// An effect first, then the music of two looping layers (its data come
// after the effect's, as a page's late bytes may lie anywhere), then a
// second effect.
ProjectData project(SampleEncoding encoding) {
    ProjectData p;
    ProjectEvent first;
    first.path = testing::kOneShotPaths[0];
    first.layers = {testing::sineLayer(700.0, 4000, 0.5)};
    p.events.push_back(first);
    ProjectEvent music;
    music.path = testing::kMusicPath;
    music.looping = true;
    music.parameters = {{"Start", 0.0f, 1.0f, 0.0f}};
    music.layers = {testing::codedLayer(testing::sineLayer(330.0, 30011, 0.4, 2), encoding),
                    testing::codedLayer(testing::sineLayer(97.0, 21000, 0.3, 2), encoding)};
    p.events.push_back(music);
    ProjectEvent second;
    second.path = testing::kOneShotPaths[1];
    second.layers = {testing::sineLayer(900.0, 3000, 0.5)};
    p.events.push_back(second);
    return p;
}

// Where each layer's data lie in the project's file, in file order: the
// effect's, the music's two, the other effect's.
std::vector<SampleSpan> spansOf(const Bytes& bytes) {
    const ProjectFile whole(bytes, "chime_late_where");
    ProjectData p;
    std::vector<SampleSpan> spans;
    int fd = -1;
    EXPECT_EQ(readProjectStreaming(whole.path.c_str(), &p, &spans, &fd), OK);
    closeFile(fd);
    EXPECT_EQ(spans.size(), 4u);
    return spans;
}

// The music's data: from the first byte of its first layer to the last of
// its last (with the pad after an odd stream).
LateRange musicBytes(const Bytes& bytes) {
    const std::vector<SampleSpan> spans = spansOf(bytes);
    return {spans[1].offset, (spans[2].offset + spans[2].bytes + 1) & ~std::uint64_t(1)};
}

// The file as a page writes it before the load: the late bytes not there yet.
Bytes withoutLate(Bytes bytes, LateRange late) {
    std::fill(bytes.begin() + std::ptrdiff_t(late.from), bytes.begin() + std::ptrdiff_t(late.to), std::uint8_t(0));
    return bytes;
}

class LateMusicLoad : public ::testing::TestWithParam<Coding> {};

TEST_P(LateMusicLoad, HoldsTheMusicBackAndChecksItOnceInAsTheWholeFileIsChecked) {
    const Bytes bytes = testing::bytesOf(project(GetParam().encoding));
    const LateRange late = musicBytes(bytes);
    ProjectData whole;
    std::vector<SampleSpan> wholeSpans;
    {
        const ProjectFile file(bytes, "chime_late_whole");
        int fd = -1;
        ASSERT_EQ(readProjectStreaming(file.path.c_str(), &whole, &wholeSpans, &fd), OK);
        closeFile(fd);
    }

    const ProjectFile file(withoutLate(bytes, late), "chime_late_late");
    ProjectData held;
    std::vector<SampleSpan> spans;
    int fd = -1;
    ASSERT_EQ(readProjectStreaming(file.path.c_str(), &held, &spans, &fd, nullptr, late), OK);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ((std::vector<bool>{spans[0].late, spans[1].late, spans[2].late, spans[3].late}),
              (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(held.events[0].layers[0].samples, whole.events[0].layers[0].samples) << "the effect is read at the load";
    EXPECT_EQ(held.events[2].layers[0].samples, whole.events[2].layers[0].samples);

    file.write(bytes, std::size_t(late.from), std::size_t(late.to));
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(checkLateLayer(fd, held.events[1].layers[std::size_t(i - 1)], &spans[std::size_t(i)]), OK);
        EXPECT_FALSE(spans[std::size_t(i)].late);
        EXPECT_EQ(spans[std::size_t(i)].spanSums, wholeSpans[std::size_t(i)].spanSums);
        EXPECT_EQ(spans[std::size_t(i)].vorbis.pages.size(), wholeSpans[std::size_t(i)].vorbis.pages.size());
        EXPECT_EQ(spans[std::size_t(i)].vorbis.frames, wholeSpans[std::size_t(i)].vorbis.frames);
        // Checked once: a second call has nothing to check.
        EXPECT_EQ(checkLateLayer(fd, held.events[1].layers[std::size_t(i - 1)], &spans[std::size_t(i)]),
                  ERR_INVALID_PARAM);
    }
    closeFile(fd);
}

// Damage the checks can see, in the music's first layer: an Ogg page's bytes
// (its checksum), nothing at all in place of a stream, an ADPCM block's
// step index out of range. (16-bit samples have no rule to break.)
struct Damage {
    const char* what;
    SampleEncoding encoding;
    void (*apply)(Bytes& bytes, const LateRange& late);
    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }
};
const Damage kDamages[] = {
    {"OggPageChanged", SampleEncoding::OggVorbis,
     [](Bytes& b, const LateRange& late) {
         for (std::size_t i = 0; i < 8; ++i) b[std::size_t(late.from) + 100 + i] ^= 0x5a;
     }},
    {"OggStreamMissing", SampleEncoding::OggVorbis,
     [](Bytes& b, const LateRange& late) {
         std::fill(b.begin() + std::ptrdiff_t(late.from), b.begin() + std::ptrdiff_t(late.to), std::uint8_t(0));
     }},
    {"AdpcmStepIndex", SampleEncoding::ImaAdpcm,
     [](Bytes& b, const LateRange& late) { b[std::size_t(late.from) + 2] = 200; }},
};

class LateMusicDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(LateMusicDamage, RefusesLateBytesAsTheWholeFileWithThemIsRefused) {
    const Bytes bytes = testing::bytesOf(project(GetParam().encoding));
    const LateRange late = musicBytes(bytes);
    Bytes arrived = bytes;
    GetParam().apply(arrived, late);
    // The whole file with those bytes: what the load says.
    LoadFailure wholeWhy;
    Result wholeResult;
    {
        const ProjectFile file(arrived, "chime_late_damaged");
        ProjectData p;
        std::vector<SampleSpan> spans;
        int fd = -1;
        wholeResult = readProjectStreaming(file.path.c_str(), &p, &spans, &fd, &wholeWhy);
        closeFile(fd);
    }
    ASSERT_NE(wholeResult, OK);

    const ProjectFile file(withoutLate(bytes, late), "chime_late_late");
    ProjectData held;
    std::vector<SampleSpan> spans;
    int fd = -1;
    ASSERT_EQ(readProjectStreaming(file.path.c_str(), &held, &spans, &fd, nullptr, late), OK);
    file.write(arrived, std::size_t(late.from), std::size_t(late.to));
    LoadFailure why;
    EXPECT_EQ(checkLateLayer(fd, held.events[1].layers[0], &spans[1], &why), wholeResult);
    EXPECT_STREQ(why.rule, wholeWhy.rule);
    EXPECT_EQ(why.offset, wholeWhy.offset);
    EXPECT_TRUE(spans[1].late) << "a layer that failed is still unchecked";
    closeFile(fd);
}

INSTANTIATE_TEST_SUITE_P(Codings, LateMusicLoad, ::testing::ValuesIn(kCodings), codingName);

TEST(LateMusicLoad, RefusesLateBytesThatHoldWhatTheLoadNeeds) {
    const Bytes bytes = testing::bytesOf(project(SampleEncoding::OggVorbis));
    const LateRange music = musicBytes(bytes);
    const std::uint64_t size = bytes.size();
    struct Case {
        const char* what;
        LateRange late;
        const char* rule;
    } cases[] = {
        {"the header", {0, 80}, "file: the bytes still on their way are not the file's"},
        {"the records", {80, 200}, "file: records still on their way"},
        {"an effect's samples",
         {music.from - 100, music.from},
         "layer: sample data the load needs are still on their way"},
        {"half of a music layer",
         {music.from, music.from + 1000},
         "layer: sample data the load needs are still on their way"},
        {"the music and the next effect",
         {music.from, music.to + 10},
         "layer: sample data the load needs are still on their way"},
        {"bytes past the end", {music.from, size + 1}, "file: the bytes still on their way are not the file's"},
    };
    const ProjectFile file(bytes, "chime_late_refused");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectData p;
        std::vector<SampleSpan> spans;
        int fd = -1;
        LoadFailure why;
        EXPECT_EQ(readProjectStreaming(file.path.c_str(), &p, &spans, &fd, &why, c.late), ERR_FILE_BAD);
        EXPECT_STREQ(why.rule, c.rule);
        EXPECT_EQ(fd, -1);
    }
}

// The page's part, as a test plays it: the late bytes, and whether they are in.
class PageSays final : public LateBytesSource {
public:
    explicit PageSays(LateRange late) : late_(late) {}
    LateRange range(const char*) override { return late_; }
    bool arrived() override { return arrived_; }
    void checked(bool good) override { told.push_back(good); }
    bool arrived_ = false;
    std::vector<bool> told;

private:
    LateRange late_;
};

struct LateSeam {
    explicit LateSeam(std::shared_ptr<LateBytesSource> s) { setLateBytesSourceForTesting(std::move(s)); }
    ~LateSeam() { setLateBytesSourceForTesting(nullptr); }
};

double rms(const std::vector<float>& v) { return testing::rmsOf(v, 0, v.size()); }

// Loads the project file into the engine as the game loads it and starts its music.
void startMusic(OfflineEngine& engine, const ProjectFile& file) {
    ASSERT_EQ(engine.es->load(file.path.c_str(), nullptr, nullptr), OK);
    ASSERT_EQ(engine.event(testing::kMusicPath)->start(), OK);
}

// The first `frames` of the music of the project `bytes`, every byte there at the load.
std::vector<float> musicFromItsStart(const Bytes& bytes, int frames) {
    const ProjectFile file(bytes, "chime_late_reference");
    OfflineEngine engine(ProjectData{});
    startMusic(engine, file);
    if (::testing::Test::HasFatalFailure()) return {};
    return engine.render(frames);
}

class LateMusicPlay : public ::testing::TestWithParam<Coding> {};

TEST_P(LateMusicPlay, WaitsSilentAtItsFirstFrameThenPlaysAsIfStartedThenWhileTheEffectsPlayThroughout) {
    const Bytes bytes = testing::bytesOf(project(GetParam().encoding));
    const LateRange late = musicBytes(bytes);
    // What the music sounds like from its start.
    std::vector<float> expected;
    ASSERT_NO_FATAL_FAILURE(expected = musicFromItsStart(bytes, 40000));
    ASSERT_GT(testing::peakOf(expected), 0.1f);

    auto page = std::make_shared<PageSays>(late);
    const LateSeam seam(page);
    const ProjectFile file(withoutLate(bytes, late), "chime_late_play");
    OfflineEngine engine(ProjectData{});
    ASSERT_NO_FATAL_FAILURE(startMusic(engine, file));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(engine.es->update(), OK);
        EXPECT_EQ(testing::peakOf(engine.render(4096)), 0.0f) << "the music played before its bytes came";
    }
    // The effects play while the music waits.
    ASSERT_EQ(engine.event(testing::kOneShotPaths[1])->start(), OK);
    EXPECT_GT(testing::peakOf(engine.render(3000)), 0.1f);
    engine.render(4096); // the effect is over

    file.write(bytes, std::size_t(late.from), std::size_t(late.to));
    page->arrived_ = true;
    // One layer an update; the music does not start before both are in.
    EXPECT_EQ(engine.es->update(), OK);
    EXPECT_TRUE(page->told.empty());
    EXPECT_EQ(testing::peakOf(engine.render(2048)), 0.0f) << "the music started with one layer of two";
    EXPECT_EQ(engine.es->update(), OK);
    EXPECT_EQ(page->told, std::vector<bool>{true});
    const std::vector<float> got = engine.render(40000);
    ASSERT_EQ(got.size(), expected.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - expected[i]));
    EXPECT_LE(worst, 1e-6f) << "the music did not play from its start";
    EXPECT_EQ(engine.es->update(), OK);
    EXPECT_EQ(page->told.size(), 1u) << "told twice";
}

INSTANTIATE_TEST_SUITE_P(Codings, LateMusicPlay, ::testing::ValuesIn(kCodings), codingName);

TEST_P(LateMusicDamage, ALayerWhoseLateBytesAreDamagedStaysSilentAndTheOtherPlays) {
    ProjectData p = project(GetParam().encoding);
    const Bytes bytes = testing::bytesOf(p);
    const LateRange late = musicBytes(bytes);
    Bytes arrived = bytes;
    GetParam().apply(arrived, late);
    if (std::string(GetParam().what) == "OggStreamMissing") // the second layer's bytes come whole
        std::copy(bytes.begin() + std::ptrdiff_t(spansOf(bytes)[2].offset), bytes.begin() + std::ptrdiff_t(late.to),
                  arrived.begin() + std::ptrdiff_t(spansOf(bytes)[2].offset));
    // The second layer alone, for what is left to hear.
    p.events[1].layers.erase(p.events[1].layers.begin());
    std::vector<float> expected;
    ASSERT_NO_FATAL_FAILURE(expected = musicFromItsStart(testing::bytesOf(p), 20000));

    auto page = std::make_shared<PageSays>(late);
    const LateSeam seam(page);
    const ProjectFile file(withoutLate(bytes, late), "chime_late_damaged");
    OfflineEngine engine(ProjectData{});
    ASSERT_NO_FATAL_FAILURE(startMusic(engine, file));
    file.write(arrived, std::size_t(late.from), std::size_t(late.to));
    page->arrived_ = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.es->update(), OK);
    EXPECT_EQ(page->told, std::vector<bool>{false});
    const std::vector<float> got = engine.render(20000);
    EXPECT_GT(testing::peakOf(got), 0.05f) << "the good layer is not heard";
    EXPECT_NEAR(rms(got), rms(expected), 1e-4) << "the damaged layer was heard";
}

INSTANTIATE_TEST_SUITE_P(Damages, LateMusicDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& testInfo) { return testInfo.param.what; });

TEST(LateMusicPlay, BytesThatNeverComeKeepTheMusicSilentAndAWholeFileNeedsNoWord) {
    const Bytes bytes = testing::bytesOf(project(SampleEncoding::OggVorbis));
    {
        auto page = std::make_shared<PageSays>(musicBytes(bytes));
        const LateSeam seam(page);
        const ProjectFile file(withoutLate(bytes, musicBytes(bytes)), "chime_late_never");
        OfflineEngine engine(ProjectData{});
        ASSERT_NO_FATAL_FAILURE(startMusic(engine, file));
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(engine.es->update(), OK);
            EXPECT_EQ(testing::peakOf(engine.render(2048)), 0.0f);
        }
        EXPECT_TRUE(page->told.empty());
    }
    // No late bytes: the source is never asked whether they came.
    auto page = std::make_shared<PageSays>(LateRange{});
    const LateSeam seam(page);
    const ProjectFile file(bytes, "chime_late_whole");
    OfflineEngine engine(ProjectData{});
    ASSERT_NO_FATAL_FAILURE(startMusic(engine, file));
    EXPECT_EQ(engine.es->update(), OK);
    EXPECT_GT(testing::peakOf(engine.render(8000)), 0.1f);
    EXPECT_TRUE(page->told.empty());
}

} // namespace
} // namespace chime
