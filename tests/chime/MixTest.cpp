// MixTest: what the mixer makes of the events, rendered offline — a started
// one-shot is heard and then ends in silence, parameter changes and stops
// are ramped (no sample step larger than the signal's own steepest slope),
// the gain curves follow the parameters and clamp beyond their range, 150
// one-shots at once stay below full scale with at most 100 voices, and the
// callback length makes no difference to the result; ADPCM layers play
// exactly as their decoded samples would, across loop ends inside a block.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include "platform/chime/dsp/Limiter.h"
#include "platform/chime/project/Adpcm.h"
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

using testing::OfflineEngine;
using testing::peakOf;
using testing::rmsOf;

// One looping 400 Hz sine of peak 0.25 whose gain follows "Level" (0..1)
// from 0.2 to 1, and one short one-shot.
ProjectData levelProject() {
    ProjectData p;
    ProjectEvent music;
    music.path = "music";
    music.looping = true;
    music.parameters = {{"Level", 0.0f, 1.0f, 0.0f}};
    ProjectLayer l = testing::loopLayer(0.25);
    l.curves = {{0, {{0.0f, 0.2f}, {1.0f, 1.0f}}}};
    music.layers = {l};
    ProjectEvent shot;
    shot.path = "shot";
    shot.layers = {testing::sineLayer(1000.0, 4800, 0.5)};
    p.events = {music, shot};
    return p;
}

// The master limiter's look-ahead delays the output by this many frames.
constexpr int kLookAhead = dsp::Limiter::kLookAheadFrames;
// A looping event fades in over its first 100 ms.
constexpr int kFadeIn = 4800;

// The output as heard from the moment it was asked for: without the
// look-ahead's delay at its head.
std::vector<float> withoutLookAhead(std::vector<float> stereo) {
    stereo.erase(stereo.begin(),
                 stereo.begin() + std::min<std::ptrdiff_t>(2 * kLookAhead, std::ptrdiff_t(stereo.size())));
    return stereo;
}

// The largest step between neighbouring samples of one channel.
float largestStep(const std::vector<float>& stereo, int channel, std::size_t fromFrame = 1) {
    float worst = 0.0f;
    for (std::size_t i = std::max<std::size_t>(fromFrame, 1); i < stereo.size() / 2; ++i)
        worst = std::max(worst,
                         std::fabs(stereo[2 * i + std::size_t(channel)] - stereo[2 * (i - 1) + std::size_t(channel)]));
    return worst;
}

TEST(Mix, StartedOneShotIsHeardThenEndsInSilence) {
    OfflineEngine engine(levelProject());
    EXPECT_EQ(peakOf(engine.render(1024)), 0.0f) << "nothing started: silence";
    ASSERT_EQ(engine.event("shot")->start(), OK);
    const std::vector<float> out = withoutLookAhead(engine.render(9600 + kLookAhead));
    EXPECT_NEAR(peakOf(out, 0, 9600), 0.5f, 0.01f) << "heard at its own level";
    EXPECT_GT(rmsOf(out, 0, 9600), 0.3);
    EXPECT_EQ(peakOf(out, 9600), 0.0f) << "after its 4800 frames: silence";
    EXPECT_EQ(engine.stats().voicesPlaying, 0);
}

TEST(Mix, ParameterJumpsAreRampedWithoutClicks) {
    OfflineEngine engine(levelProject());
    Event* music = engine.event("music");
    EventParameter* level = engine.parameter(music, "Level");
    ASSERT_EQ(music->start(), OK);
    engine.render(kFadeIn); // a whole number of cycles
    // Every jump lands a quarter period into the 120-frame cycle, at a crest
    // of the sine, where an unramped gain step would be largest.
    std::vector<float> out = engine.render(4830);
    const double quiet = rmsOf(out, 2 * 2400, 2 * 4800);
    // Jumps from the bottom of the range to the top and back, in callbacks
    // of 7, 333 and 512 frames.
    ASSERT_EQ(level->setValue(1.0f), OK);
    engine.render(out, 4800, 7);
    const double loud = rmsOf(out, 2 * 7200, 2 * 9600);
    ASSERT_EQ(level->setValue(0.0f), OK);
    engine.render(out, 4800, 333);
    ASSERT_EQ(level->setValue(1.0f), OK);
    engine.render(out, 2400, 512);

    EXPECT_NEAR(loud / quiet, 5.0, 0.05) << "the curve gives 0.2 at the bottom, 1 at the top";
    // A 400 Hz sine of peak 0.25 moves at most 0.25 * 2 pi 400 / 48000 per
    // sample; a ramped gain adds only a little to that, a click a lot.
    const float slope = float(0.25 * 2.0 * std::numbers::pi * 400.0 / 48000.0);
    for (int ch = 0; ch < 2; ++ch) EXPECT_LT(largestStep(out, ch), slope * 1.08f) << "channel " << ch;
}

TEST(Mix, ALoopFadesInFromSilenceAndAOneShotStartsAtOnce) {
    OfflineEngine engine(levelProject());
    Event* music = engine.event("music");
    ASSERT_EQ(engine.parameter(music, "Level")->setValue(1.0f), OK);
    ASSERT_EQ(music->start(), OK);
    const std::vector<float> out = withoutLookAhead(engine.render(2 * kFadeIn + kLookAhead));
    // Peaks of 10 ms windows: a tenth of the level in the first, rising
    // window after window to the full level at 100 ms.
    std::vector<float> peaks;
    for (std::size_t w = 0; w < 20; ++w) peaks.push_back(peakOf(out, 2 * 480 * w, 2 * 480 * (w + 1)));
    EXPECT_LE(peaks[0], 0.25f * 0.1f * 1.05f) << "a step out of silence";
    EXPECT_GT(peaks[0], 0.0f);
    for (std::size_t w = 1; w < 10; ++w) EXPECT_GT(peaks[w], peaks[w - 1]) << "window " << w;
    for (std::size_t w = 10; w < 20; ++w) EXPECT_NEAR(peaks[w], 0.25f, 0.005f) << "window " << w;
    const float slope = float(0.25 * 2.0 * std::numbers::pi * 400.0 / 48000.0);
    EXPECT_LT(largestStep(out, 0), slope * 1.05f);

    // An effect starts on its own first sample, at its level.
    ASSERT_EQ(engine.event("shot")->start(), OK);
    const std::vector<float> shot = withoutLookAhead(engine.render(480 + kLookAhead));
    EXPECT_GT(peakOf(shot), 0.5f + 0.2f) << "the effect over the music, not faded in";
}

TEST(Mix, ALevelChangedDuringTheFadeInIsReachedAtTheFadesEnd) {
    // Started at the bottom of "Level" (0.2 of 0.25), raised to the top
    // 1000 frames in: the fade carries on to the new level by 100 ms
    // instead of jumping to it in the 10 ms of an ordinary change.
    OfflineEngine engine(levelProject());
    Event* music = engine.event("music");
    ASSERT_EQ(music->start(), OK);
    std::vector<float> out = engine.render(1000 + kLookAhead);
    ASSERT_EQ(engine.parameter(music, "Level")->setValue(1.0f), OK);
    engine.render(out, 2 * kFadeIn);
    out = withoutLookAhead(out);
    EXPECT_LT(peakOf(out, 2 * 1000, 2 * 1480), 0.1f);
    EXPECT_NEAR(peakOf(out, 2 * kFadeIn, 2 * (kFadeIn + 480)), 0.25f, 0.005f);
    const float slope = float(0.25 * 2.0 * std::numbers::pi * 400.0 / 48000.0);
    EXPECT_LT(largestStep(out, 0), slope * 1.05f);
}

TEST(Mix, StopFadesOutWithoutAClick) {
    OfflineEngine engine(levelProject());
    Event* music = engine.event("music");
    ASSERT_EQ(engine.parameter(music, "Level")->setValue(1.0f), OK);
    ASSERT_EQ(music->start(), OK);
    engine.render(kFadeIn);
    std::vector<float> out = engine.render(1230); // the stop lands on a crest
    EXPECT_NEAR(peakOf(out), 0.25f, 0.01f) << "values set before the start are reached by the fade-in's end";
    ASSERT_EQ(music->stop(), OK);
    engine.render(out, 4800, 100);
    const float slope = float(0.25 * 2.0 * std::numbers::pi * 400.0 / 48000.0);
    EXPECT_LT(largestStep(out, 0), slope * 1.1f);
    EXPECT_EQ(peakOf(out, 2 * 2000), 0.0f) << "silent well after the fade";
}

TEST(Mix, CurvesClampParametersToTheirRange) {
    // Density's range is 0..5 and its curve runs on to 10: any value above
    // the range sounds like 5, below like 0.
    auto render = [](float density) {
        OfflineEngine engine(testing::gameLikeProject());
        Event* music = engine.event(testing::kMusicPath);
        EXPECT_EQ(engine.parameter(music, "Density")->setValue(density), OK);
        EXPECT_EQ(engine.parameter(music, "Start")->setValue(1.0f), OK);
        EXPECT_EQ(music->start(), OK);
        return engine.render(4800);
    };
    const std::vector<float> top = render(5.0f);
    EXPECT_EQ(render(3.5e6f), top);
    EXPECT_EQ(render(350.0f), top);
    const std::vector<float> bottom = render(0.0f);
    EXPECT_EQ(render(-2.0f), bottom);
    EXPECT_NE(top, bottom) << "Density does change the music";
    EXPECT_GT(rmsOf(top, 0, top.size()), rmsOf(bottom, 0, bottom.size()));
}

TEST(Mix, CallbackLengthDoesNotChangeTheOutput) {
    auto render = [](int block) {
        OfflineEngine engine(levelProject());
        Event* music = engine.event("music");
        EXPECT_EQ(music->start(), OK);
        EXPECT_EQ(engine.event("shot")->start(), OK);
        return engine.render(6000, block);
    };
    const std::vector<float> reference = render(6000);
    for (int block : {1, 7, 256, 257, 512, 1024, 4099}) {
        const std::vector<float> out = render(block);
        ASSERT_EQ(out.size(), reference.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - reference[i]));
        EXPECT_LT(worst, 1e-5f) << "block " << block;
    }
}

TEST(Mix, ManyOneShotsStayBelowFullScaleWithinTheVoiceLimit) {
    ProjectData p = levelProject();
    p.events[1].layers[0] = testing::sineLayer(1000.0, 24000, 0.9); // loud, half a second
    OfflineEngine engine(p);
    Event* music = engine.event("music");
    ASSERT_EQ(music->start(), OK);
    std::vector<Event*> shots;
    for (int i = 0; i < 150; ++i) {
        Event* e = engine.event("shot");
        ASSERT_EQ(e->start(), OK);
        shots.push_back(e);
    }
    std::vector<float> out = engine.render(24000 + 4800);
    const MixStats s = engine.stats();
    EXPECT_EQ(s.maxVoices, 100);
    EXPECT_LE(s.voicesPeak, 100);
    EXPECT_EQ(s.voicesPeak, 100);
    EXPECT_EQ(s.voicesStolen, 51u) << "the music keeps its voice; 51 one-shots make room";
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(peakOf(out), 1.0f) << "below 0 dBFS";
    EXPECT_GT(peakOf(out), 0.5f);

    ASSERT_EQ(engine.es->update(), OK);
    bool playing = false;
    EXPECT_EQ(music->getPlaying(&playing), OK);
    EXPECT_TRUE(playing) << "the looping music is never stolen";
    for (Event* e : shots) EXPECT_EQ(e->getPlaying(&playing), ERR_INVALID_HANDLE) << "all ended and taken back";
    EXPECT_EQ(engine.stats().voicesPlaying, 1);
}

TEST(Mix, AStolenVoiceFadesInsteadOfClicking) {
    // Two voices only; two long one-shots in phase, a third arrives on a
    // crest and takes the oldest one's voice.
    ProjectData p = levelProject();
    p.events[1].layers[0] = testing::sineLayer(400.0, 48000, 0.25);
    OfflineEngine engine(p, {OUTPUTTYPE_OFFLINE, /*channels=*/2});
    ASSERT_EQ(engine.event("shot")->start(), OK);
    ASSERT_EQ(engine.event("shot")->start(), OK);
    std::vector<float> out = engine.render(1230);
    ASSERT_EQ(engine.event("shot")->start(), OK);
    engine.render(out, 2400);
    EXPECT_EQ(engine.stats().voicesStolen, 1u);
    EXPECT_LE(engine.stats().voicesPeak, 2);
    // Two in-phase sines of 0.25 move at most 2 * 0.25 * 2 pi 400 / 48000
    // per sample; dropping a voice on its crest would step by 0.25.
    const float slope = float(0.5 * 2.0 * std::numbers::pi * 400.0 / 48000.0);
    EXPECT_LT(largestStep(out, 0), slope * 1.25f);
}

TEST(Mix, LayersAtOtherRatesAreResampled) {
    // A 24 kHz layer of 300 Hz must still sound at 300 Hz at 48 kHz output:
    // count rising zero crossings over one second.
    ProjectData p;
    ProjectEvent e;
    e.path = "low";
    e.layers = {testing::sineLayer(300.0, 24000, 0.5, 1, 24000)};
    p.events = {e};
    OfflineEngine engine(p);
    ASSERT_EQ(engine.event("low")->start(), OK);
    const std::vector<float> out = engine.render(48000);
    int crossings = 0;
    for (std::size_t i = 1; i < out.size() / 2; ++i)
        if (out[2 * (i - 1)] < 0.0f && out[2 * i] >= 0.0f) ++crossings;
    EXPECT_NEAR(crossings, 300, 2);
    EXPECT_GT(rmsOf(out, 0, out.size()), 0.3);
}

TEST(Mix, AdpcmLayersPlayAsTheirDecodedSamplesAcrossTheLoopEnd) {
    struct Case {
        const char* what;
        bool looping;
        int channels, rate, frames;
        double frequency; // a whole number of periods in the layer: a loop without a seam
    };
    const Case cases[] = {
        {"stereo loop ending inside a block", true, 2, 48000, 1000, 480.0},
        {"loop of whole blocks", true, 1, 48000, 512, 468.75},
        {"resampled loop", true, 1, 44100, 1003, 44100.0 * 10.0 / 1003.0},
        {"stereo one-shot", false, 2, 48000, 700, 480.0},
        {"resampled one-shot", false, 1, 22050, 600, 441.0},
    };
    const auto file = std::filesystem::temp_directory_path() / ("chime_adpcm_" + std::to_string(::getpid()) + ".fev");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectLayer coded = testing::sineLayer(c.frequency, c.frames, 0.4, c.channels, c.rate);
        // Started 37 frames in, so the loop's first frame is far from 0 and
        // the frame after the last one matters.
        std::rotate(coded.samples.begin(), coded.samples.begin() + 37 * c.channels, coded.samples.end());
        const std::vector<std::int16_t> source = coded.samples;
        adpcm::compressLayer(coded);
        ASSERT_EQ(coded.encoding, SampleEncoding::ImaAdpcm);
        ProjectLayer plain = coded;
        plain.encoding = SampleEncoding::Pcm16;
        plain.frames = 0;
        plain.blocks.clear();
        plain.samples = adpcm::decode(coded.blocks.data(), coded.frames, c.channels);
        auto projectOf = [&](const ProjectLayer& l) {
            ProjectData p;
            ProjectEvent e;
            e.path = "x";
            e.looping = c.looping;
            e.layers = {l};
            p.events = {e};
            return p;
        };
        ASSERT_EQ(writeProjectFile(projectOf(coded), file.c_str()), OK);
        // From memory, from a file (played in place) and as 16-bit samples.
        OfflineEngine fromMemory(projectOf(coded));
        OfflineEngine fromFile(ProjectData{});
        ASSERT_EQ(fromFile.es->load(file.c_str(), nullptr, nullptr), OK);
        OfflineEngine reference(projectOf(plain));
        std::vector<float> outs[3];
        OfflineEngine* engines[3] = {&fromMemory, &fromFile, &reference};
        // A loop is heard from the end of its fade-in.
        const int skip = c.looping ? kFadeIn : 0;
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(engines[k]->event("x")->start(), OK);
            engines[k]->render(outs[k], 4 * 48000 * c.frames / c.rate + 100 + kLookAhead + skip, 333);
            outs[k] = withoutLookAhead(outs[k]);
            outs[k].erase(outs[k].begin(), outs[k].begin() + 2 * skip);
        }
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(outs[k].size(), outs[2].size());
            float worst = 0.0f;
            for (std::size_t i = 0; i < outs[k].size(); ++i)
                worst = std::max(worst, std::fabs(outs[k][i] - outs[2][i]));
            EXPECT_LT(worst, 1e-6f) << (k == 0 ? "from memory" : "from a file");
        }
        EXPECT_GT(rmsOf(outs[0], 0, std::size_t(c.frames)), 0.2) << "heard";
        if (!c.looping) {
            const std::size_t heard = std::size_t(48000.0 * c.frames / c.rate) + 2;
            EXPECT_EQ(peakOf(outs[0], 2 * heard), 0.0f) << "silent once over";
            EXPECT_EQ(fromMemory.stats().voicesPlaying, 0);
            continue;
        }
        // Close to the source, and no step at the loop points larger than
        // the steps inside the first pass (the sine's own, plus coding error).
        if (c.rate == 48000) {
            double error = 0.0;
            for (int f = 0; f < 3 * c.frames; ++f)
                error = std::max(
                    error, std::fabs(outs[0][std::size_t(f) * 2] -
                                     source[std::size_t((f + skip) % c.frames) * std::size_t(c.channels)] / 32768.0));
            EXPECT_LT(error, 0.01);
        }
        const std::size_t pass = std::size_t(48000.0 * c.frames / c.rate);
        const std::vector<float> first(outs[0].begin(), outs[0].begin() + std::ptrdiff_t(2 * pass - 2));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE(largestStep(outs[0], ch), largestStep(first, ch) * 1.05f) << "channel " << ch;
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace chime
