// The synthesised content itself, mixed by the generator's reference mixer:
// the loop and its seam, what each music parameter does, the levels, the seven
// effects and the generator's determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/VorbisStream.h"
#include "platform/chime/project/ProjectWriter.h"
#include "tests/tools/soundgen/Measure.h"
#include "tools/soundgen/Bank.h"
#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Instruments.h"
#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/ProjectFile.h"
#include "tools/soundgen/Score.h"

namespace {

using soundgen::Stereo;

const soundgen::Bank& bank() {
    static const soundgen::Bank b = soundgen::buildBank();
    return b;
}

const soundgen::MusicLayer& layer(const std::string& name) {
    for (const auto& l : bank().music.layers)
        if (l.name == name) return l;
    throw std::runtime_error("no layer " + name);
}

double mixRmsDb(double start, double density, double time) {
    const Stereo m = soundgen::mixMusic(bank().music, start, density, time);
    return measure::db(0.5 * (measure::rms(m.left) + measure::rms(m.right)));
}

double layerGain(const std::string& name, double start, double density, double time) {
    return layer(name).gainAt(start, density, time, bank().music.parameters);
}

TEST(MusicLoop, IsWholeBarsOfAtLeastThirtySecondsAndEveryLayerFitsIt) {
    const auto& m = bank().music;
    EXPECT_EQ(m.path, "Gemmolia/Music/Music_Ingame");
    EXPECT_GE(static_cast<double>(m.loopFrames) / soundgen::kRate, 30.0);
    EXPECT_EQ(m.loopFrames % (soundgen::kStepsPerBar * soundgen::kStepFrames), 0u);
    ASSERT_FALSE(m.layers.empty());
    for (const auto& l : m.layers) {
        SCOPED_TRACE(l.name);
        ASSERT_GT(l.audio.frames(), 0u);
        // Every layer wraps at its own length; they stay in step only if each
        // length divides the loop.
        EXPECT_EQ(m.loopFrames % l.audio.frames(), 0u);
        EXPECT_GT(measure::rms(l.audio.left), 0.0);
        // No offset: a pulse or a ring modulator left unchecked sits off zero.
        EXPECT_LT(std::fabs(measure::mean(l.audio.left)), 1e-3 * l.audio.peak());
        EXPECT_LT(std::fabs(measure::mean(l.audio.right)), 1e-3 * l.audio.peak());
    }
}

TEST(MusicLoop, EveryLayerAndTheMixMeetTheStartSmoothlyAtTheLoopPoint) {
    auto check = [](const std::vector<float>& ch, const std::string& what) {
        const auto s = measure::seam(ch);
        SCOPED_TRACE(what);
        EXPECT_LE(s.step, s.bodyP999) << "the jump from the last sample to the first stands out from the loop";
    };
    for (const auto& l : bank().music.layers) {
        check(l.audio.left, l.name + " left");
        check(l.audio.right, l.name + " right");
    }
    for (double start : {0.0, 1.0})
        for (double density : {0.1, 2.0, 5.0}) {
            const Stereo m = soundgen::mixMusic(bank().music, start, density, 1.0);
            check(m.left, "mix left");
            check(m.right, "mix right");
        }
}

TEST(MusicLoop, TheSeamMeasureFlagsALoopRenderedWithoutWrapping) {
    // The same pad rendered into a plain buffer: the last chord is cut at the
    // loop end and the first bar misses its tail, which is the click the
    // wrapped render avoids. The measure used above must see it.
    Stereo cut(soundgen::kLoopFrames, false);
    soundgen::renderPad(cut, soundgen::padChords(), 850.0, 0.0);
    const auto s = measure::seam(cut.left);
    EXPECT_GT(s.step, 5.0 * s.bodyP999);

    Stereo wrapped(soundgen::kLoopFrames, true);
    soundgen::renderPad(wrapped, soundgen::padChords(), 850.0, 0.0);
    const auto w = measure::seam(wrapped.left);
    EXPECT_LE(w.step, w.bodyP999);
}

TEST(MusicLoop, ThePadAndTheBellsSoundEachBarsChord) {
    // The four strongest pitch classes of each bar are the bar's chord: the
    // layers are in tune, in time with the bars, and the chords move.
    std::set<std::set<int>> distinct;
    for (const char* name : {"pad", "bells"}) {
        const auto& audio = layer(name).audio.left;
        for (int b = 0; b < soundgen::kBars; ++b) {
            SCOPED_TRACE(testing::Message() << name << " bar " << b + 1);
            const auto& chord = soundgen::chords()[static_cast<std::size_t>(b)];
            std::set<int> want;
            for (int iv : chord.intervals) want.insert((chord.root + iv) % 12);
            // Skip the first beat, where the previous chord still rings.
            const std::size_t bar = static_cast<std::size_t>(soundgen::kStepsPerBar * soundgen::kStepFrames);
            const std::size_t from = static_cast<std::size_t>(b) * bar + bar / 4;
            const auto c = measure::chroma(audio, from, (static_cast<std::size_t>(b) + 1) * bar);
            std::vector<int> order(12);
            for (int i = 0; i < 12; ++i) order[static_cast<std::size_t>(i)] = i;
            std::sort(order.begin(), order.end(),
                      [&](int a, int z) { return c[static_cast<std::size_t>(a)] > c[static_cast<std::size_t>(z)]; });
            const std::set<int> got(order.begin(), order.begin() + 4);
            EXPECT_EQ(got, want);
            distinct.insert(want);
        }
    }
    EXPECT_GE(distinct.size(), 5u) << "the harmony hardly moves";
}

TEST(MusicParameters, AreStartDensityAndTimeWithTheirRanges) {
    std::map<std::string, std::pair<float, float>> got;
    for (const auto& p : bank().music.parameters) got[p.name] = {p.minimum, p.maximum};
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.at("Start"), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(got.at("Time"), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(got.at("Density").first, 0.0f);
    EXPECT_GE(got.at("Density").second, 4.0f); // busy rounds reach 4 to 5
}

TEST(MusicParameters, StartBringsInTheRoundAndThinsTheTitleLayers) {
    // Title screen: one cell, no time played.
    for (const char* name : {"bass", "drums", "lead"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(layerGain(name, 0.0, 0.1, 0.0), 0.0);
        EXPECT_GT(layerGain(name, 1.0, 0.1, 0.0), 0.5);
    }
    EXPECT_GT(layerGain("pad", 0.0, 0.1, 0.0), 0.5);
    EXPECT_GT(layerGain("bells", 0.0, 0.1, 0.0), layerGain("bells", 1.0, 0.1, 0.0));
    EXPECT_GT(mixRmsDb(0.0, 0.1, 0.0), -32.0) << "the title mix is too quiet";
    double last = -300;
    for (double start : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double r = mixRmsDb(start, 0.1, 0.0);
        EXPECT_GT(r, last) << "at Start " << start;
        last = r;
    }
    // The title is a full piece of its own, only a little quieter than a round.
    EXPECT_GT(mixRmsDb(1.0, 0.1, 0.0) - mixRmsDb(0.0, 0.1, 0.0), 0.5);
}

TEST(MusicParameters, MoreCellsBringMoreLayersAndMoreEnergy) {
    double lastRms = -300;
    int lastLayers = -1;
    for (double density : {0.1, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0}) {
        SCOPED_TRACE(density);
        const double r = mixRmsDb(1.0, density, 0.5);
        int heard = 0;
        for (const auto& l : bank().music.layers) heard += layerGain(l.name, 1.0, density, 0.5) > 0.01;
        EXPECT_GE(r, lastRms);
        EXPECT_GE(heard, lastLayers);
        lastRms = r;
        lastLayers = heard;
    }
    EXPECT_GT(mixRmsDb(1.0, 5.0, 0.5) - mixRmsDb(1.0, 0.1, 0.5), 1.5);
    // The busy layers are silent with the title's single cell.
    for (const char* name : {"shaker", "arp_bright", "bubbles", "counter"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(layerGain(name, 1.0, 0.1, 0.0), 0.0);
        EXPECT_GT(layerGain(name, 1.0, 5.0, 0.0), 0.5);
    }
}

TEST(MusicParameters, EveryLayerIsHeardAtCellCountsRoundsReach) {
    // Rounds hold about 2 to 17 cells (Density 0.2 to 1.7): by 17 cells
    // every layer of the round plays, the tune in one of its two forms.
    for (const auto& l : bank().music.layers) {
        SCOPED_TRACE(l.name);
        if (l.name == "lead") continue; // handed over to its variation by Time 1
        EXPECT_GT(layerGain(l.name, 1.0, 1.7, 1.0), 0.5);
    }
    // And the busy layers come in one after another from two cells on.
    double lastStart = 0;
    for (const char* name : {"shaker", "arp_bright", "bubbles", "counter"}) {
        SCOPED_TRACE(name);
        double firstHeard = 10;
        for (double d = 0.0; d <= 2.0; d += 0.05)
            if (layerGain(name, 1.0, d, 0.5) > 0.01) {
                firstHeard = d;
                break;
            }
        EXPECT_GE(firstHeard, 0.1);
        EXPECT_LE(firstHeard, 1.0);
        EXPECT_GE(firstHeard, lastStart);
        lastStart = firstHeard;
    }
}

TEST(MusicParameters, TimeOpensTheFilterVariesTheTuneAndBringsInTheHarmony) {
    const Stereo early = soundgen::mixMusic(bank().music, 1.0, 1.0, 0.0);
    const Stereo late = soundgen::mixMusic(bank().music, 1.0, 1.0, 1.0);
    std::vector<float> diff(early.frames());
    for (std::size_t i = 0; i < diff.size(); ++i) diff[i] = late.left[i] - early.left[i];
    EXPECT_GT(measure::db(measure::rms(diff)), -40.0) << "Time barely changes the mix";
    EXPECT_EQ(layerGain("harmony", 1.0, 1.0, 0.0), 0.0);
    EXPECT_GT(layerGain("harmony", 1.0, 1.0, 1.0), 0.5);
    // The tune hands over to its variation: one of the two always sings.
    EXPECT_GT(layerGain("lead", 1.0, 1.0, 0.0), 0.9);
    EXPECT_EQ(layerGain("lead_variation", 1.0, 1.0, 0.0), 0.0);
    EXPECT_EQ(layerGain("lead", 1.0, 1.0, 1.0), 0.0);
    EXPECT_GT(layerGain("lead_variation", 1.0, 1.0, 1.0), 0.9);
    for (double t = 0.0; t <= 1.0; t += 0.05) {
        const double a = layerGain("lead", 1.0, 1.0, t), b = layerGain("lead_variation", 1.0, 1.0, t);
        EXPECT_GT(a * a + b * b, 0.7) << "the tune drops out at Time " << t;
    }
    // The opened pad is brighter than the closed one.
    EXPECT_GT(measure::centroidHz(layer("pad_open").audio.left), 1.3 * measure::centroidHz(layer("pad").audio.left));
}

TEST(MusicLevels, NoSettingPeaksAboveMinusThreeDbAndUnboundedDensityHolds) {
    for (double start : {0.0, 0.5, 1.0})
        for (double density : {0.0, 0.1, 1.0, 2.5, 5.0, 50.0})
            for (double time : {0.0, 0.5, 1.0}) {
                const Stereo m = soundgen::mixMusic(bank().music, start, density, time);
                SCOPED_TRACE(testing::Message() << start << " " << density << " " << time);
                ASSERT_TRUE(measure::allFinite(m.left) && measure::allFinite(m.right));
                EXPECT_LE(measure::db(std::max(measure::peak(m.left), measure::peak(m.right))), -3.0);
            }
    // Beyond its range Density holds the last point of every curve.
    const Stereo at5 = soundgen::mixMusic(bank().music, 1.0, 5.0, 1.0);
    const Stereo at50 = soundgen::mixMusic(bank().music, 1.0, 50.0, 1.0);
    EXPECT_EQ(at5.left, at50.left);
    // The full mix leaves the effects room on top.
    EXPECT_LT(mixRmsDb(1.0, 5.0, 1.0), -15.0);
}

// -- Effects ------------------------------------------------------------------

struct Expect {
    const char* path;
    double minSeconds, maxSeconds;
};
const Expect kEffects[] = {
    {"Gemmolia/OneShot/Start_Game", 0.6, 1.4},   {"Gemmolia/OneShot/Slip_Cellule", 0.05, 0.2},
    {"Gemmolia/OneShot/Hit_Spread", 0.03, 0.12}, {"Gemmolia/OneShot/Hit_Cellule", 0.03, 0.12},
    {"Gemmolia/OneShot/Destroy", 0.25, 0.5},     {"Gemmolia/OneShot/DeathGrow", 1.3, 1.6},
    {"Gemmolia/OneShot/Vanish", 0.5, 1.0},
};

const soundgen::OneShot& effect(const std::string& path) {
    for (const auto& o : bank().oneShots)
        if (o.path == path) return o;
    throw std::runtime_error("no effect " + path);
}

TEST(Effects, AllSevenAreThereAudibleWithinTheirLengthsAndBelowTheMusicHeadroom) {
    ASSERT_EQ(bank().oneShots.size(), 7u);
    for (const Expect& e : kEffects) {
        SCOPED_TRACE(e.path);
        const auto& o = effect(e.path);
        const auto s = measure::shape(o.audio.left);
        const double p = measure::db(std::max(measure::peak(o.audio.left), measure::peak(o.audio.right)));
        EXPECT_GE(s.seconds, e.minSeconds);
        EXPECT_LE(s.seconds, e.maxSeconds);
        // Loudness, not the peak, says whether it is heard (EffectLevels);
        // the peak leaves room over the music.
        EXPECT_GT(p, -17.0);
        EXPECT_LE(p, -9.0);
        // Starts clean: no sample jumps from silence at the first frame.
        EXPECT_LT(std::fabs(o.audio.left.front()), 0.01);
        EXPECT_LT(std::fabs(o.audio.left.back()), 0.01) << "ends on a step";
        EXPECT_LT(std::fabs(measure::mean(o.audio.left)), 0.01 * o.audio.peak()) << "sits off zero";
    }
}

TEST(Effects, TheSevenAreDistinctFromOneAnother) {
    std::vector<measure::Shape> shapes;
    for (const Expect& e : kEffects) shapes.push_back(measure::shape(effect(e.path).audio.left));
    for (std::size_t a = 0; a < shapes.size(); ++a)
        for (std::size_t b = a + 1; b < shapes.size(); ++b) {
            SCOPED_TRACE(std::string(kEffects[a].path) + " vs " + kEffects[b].path);
            const auto& x = shapes[a];
            const auto& y = shapes[b];
            const double lenRatio = std::max(x.seconds, y.seconds) / std::min(x.seconds, y.seconds);
            const double centRatio = std::max(x.centroid, y.centroid) / std::min(x.centroid, y.centroid);
            const double envDiff = std::fabs(x.firstVsLast - y.firstVsLast);
            EXPECT_TRUE(lenRatio > 1.3 || centRatio > 1.3 || envDiff > 6.0)
                << "length " << x.seconds << "/" << y.seconds << " s, centroid " << x.centroid << "/" << y.centroid
                << " Hz, envelope " << x.firstVsLast << "/" << y.firstVsLast << " dB";
        }
}

TEST(Effects, EachHasTheCharacterOfItsMoment) {
    auto sh = [](const char* p) { return measure::shape(effect(p).audio.left); };
    // The chain blip is over fast and peaks at once, so a burst of them stays crisp.
    const auto spread = sh("Gemmolia/OneShot/Hit_Spread");
    EXPECT_LT(spread.peakAt, 0.015);
    EXPECT_GT(spread.firstVsLast, 6.0);
    // It rises: the second half sits higher than the first.
    const auto& hs = effect("Gemmolia/OneShot/Hit_Spread").audio.left;
    EXPECT_GT(measure::centroidHz(hs, 2048, 4096), measure::centroidHz(hs, 0, 2048));
    // The knock is muted and low, below the blip.
    EXPECT_LT(sh("Gemmolia/OneShot/Hit_Cellule").centroid, 0.6 * spread.centroid);
    // The destroy burst is noisy and bright.
    EXPECT_GT(sh("Gemmolia/OneShot/Destroy").centroid, 1500.0);
    // The death warning swells and climbs over the dying cell's 1.5 s.
    const auto& dg = effect("Gemmolia/OneShot/DeathGrow").audio.left;
    EXPECT_LT(sh("Gemmolia/OneShot/DeathGrow").firstVsLast, -6.0);
    EXPECT_GT(measure::centroidHz(dg, 48000, 69000), 1.5 * measure::centroidHz(dg, 0, 24000));
    // The vanish sparkle is high and fades.
    const auto vanish = sh("Gemmolia/OneShot/Vanish");
    EXPECT_GT(vanish.centroid, 2000.0);
    EXPECT_GT(vanish.firstVsLast, 6.0);
    // The start cue climbs: its later notes are higher than its first.
    const auto& sg = effect("Gemmolia/OneShot/Start_Game").audio.left;
    EXPECT_GT(measure::centroidHz(sg, 14000, 18096), measure::centroidHz(sg, 0, 4096));
}

TEST(Effects, TheDeathWarningLosesNothingOnAMonoSpeaker) {
    // One voice in both channels, swayed by panning: the channels move
    // together, so summed to mono its loudness holds.
    const Stereo& s = effect("Gemmolia/OneShot/DeathGrow").audio;
    EXPECT_GT(measure::correlation(s.left, s.right), 0.5);
    std::vector<float> mono(s.frames());
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (s.left[i] + s.right[i]);
    const double stereo = soundgen::loudness::momentaryMax(s.left, s.right);
    EXPECT_GT(soundgen::loudness::momentaryMax(mono, mono), stereo - 1.5);
}

TEST(Effects, TheCollisionKnockSitsInTheMiddleOfTheRange) {
    // Under 600 Hz the bass and the pad hide it; most of its energy lies
    // between 0.6 and 2 kHz, where it is heard.
    const Stereo& s = effect("Gemmolia/OneShot/Hit_Cellule").audio;
    EXPECT_GT(measure::bandShare(measure::meanSpectrum(s.left), 600.0, 2000.0), 0.6);
}

TEST(Effects, EachFadesOutInsteadOfStopping) {
    // Its last 20 ms stay well under its peak and only fall: an effect
    // whose end was held up to its peaks by the limiter stops on a wall.
    for (const Expect& e : kEffects) {
        SCOPED_TRACE(e.path);
        const Stereo& s = effect(e.path).audio;
        const std::size_t tail = 960, n = s.frames();
        ASSERT_GT(n, 4 * tail);
        const double p = s.peak();
        std::vector<double> quarters;
        for (std::size_t q = 0; q < 4; ++q) {
            double m = 0;
            for (std::size_t i = n - tail + q * tail / 4; i < n - tail + (q + 1) * tail / 4; ++i)
                m = std::max(
                    {m, static_cast<double>(std::fabs(s.left[i])), static_cast<double>(std::fabs(s.right[i]))});
            quarters.push_back(m);
        }
        EXPECT_LE(measure::db(quarters[0] / p), -9.0) << "the last 20 ms are as loud as the effect";
        for (std::size_t q = 1; q < 4; ++q) EXPECT_LE(quarters[q], quarters[q - 1] * 1.05) << "rises at its end";
    }
}

TEST(Effects, TheDestroyBurstWeighsAboveTheBassAndTheKick) {
    // The music's kick and bass fill the bands up to about 160 Hz; a burst
    // whose weight lies there thickens them instead of being heard.
    const Stereo& s = effect("Gemmolia/OneShot/Destroy").audio;
    const auto bands = measure::thirdOctaves(measure::meanSpectrum(s.left));
    std::size_t strongest = 0;
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (bands[b] > bands[strongest]) strongest = b;
    const double strongestHz = 50.0 * std::pow(2.0, static_cast<double>(strongest) / 3.0);
    EXPECT_GE(strongestHz, 250.0);
    for (std::size_t b = 0; 50.0 * std::pow(2.0, static_cast<double>(b) / 3.0) < 170.0; ++b)
        EXPECT_LE(bands[b], bands[strongest] - 12.0) << "band " << b << " (from 50 Hz in thirds of an octave)";
}

TEST(Effects, EveryOneHasPlayLimitsThatRefuseASecondInTheSameFrame) {
    // A frame lasts about 17 ms: a minimum interval at least that long, or
    // one instance at a time refused beyond, keeps two asks of one frame
    // from adding in phase.
    for (const auto& o : bank().oneShots) {
        SCOPED_TRACE(o.path);
        const chime::PlayLimits& l = o.limits;
        const bool oneAtATime = l.maxInstances == 1 && l.atLimit == chime::LimitBehaviour::Refuse;
        EXPECT_TRUE(l.minIntervalMs >= 17 || oneAtATime);
    }
}

TEST(Effects, AnyOneOverTheFullMusicAsksTheLimiterForAtMostADecibel) {
    // Summed raw, wherever in the loop it lands, an effect over the loudest
    // music stays within 1 dB over the engine's limiter's ceiling (0.8,
    // -1.9 dBFS): its look-ahead takes that much without a sound. Piles of
    // effects are the limiter's job.
    const Stereo music = soundgen::mixMusic(bank().music, 1.0, 5.0, 1.0);
    double worst = 0;
    for (const Expect& e : kEffects) {
        const Stereo& s = effect(e.path).audio;
        for (std::size_t at = 0; at + s.frames() < music.frames(); at += music.frames() / 97) {
            for (std::size_t i = 0; i < s.frames(); ++i) {
                worst = std::max(worst, static_cast<double>(std::fabs(music.left[at + i] + s.left[i])));
                worst = std::max(worst, static_cast<double>(std::fabs(music.right[at + i] + s.right[i])));
            }
        }
    }
    EXPECT_LT(measure::db(worst), measure::db(0.8) + 1.0);
}

// -- The generator --------------------------------------------------------------

TEST(Generator, TwoBuildsGiveTheSameBytesAndTheProjectKeepsTheFormatRules) {
    std::vector<std::uint8_t> a, b;
    ASSERT_EQ(chime::writeProject(soundgen::toProject(bank()), &a), chime::OK);
    ASSERT_EQ(chime::writeProject(soundgen::toProject(soundgen::buildBank()), &b), chime::OK);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the generator is not deterministic";
}

TEST(Generator, StoredLayersKeepTheirLevelAndResolution) {
    // Layers are stored near full scale with their level in the layer gain;
    // the product must give back the mixed level. The music's layers are Ogg
    // Vorbis streams around their loops (the coding tests measure what the
    // coding leaves), together a small part of their 16-bit size. The
    // effects stay 16-bit.
    const chime::ProjectData p = soundgen::toProject(bank());
    ASSERT_EQ(p.events.size(), 8u);
    const auto& music = p.events.front();
    ASSERT_EQ(music.layers.size(), bank().music.layers.size());
    EXPECT_TRUE(music.looping);
    std::size_t bytes = 0, pcmBytes = 0;
    for (std::size_t i = 0; i < music.layers.size(); ++i) {
        const auto& src = bank().music.layers[i].audio;
        const auto& dst = music.layers[i];
        SCOPED_TRACE(bank().music.layers[i].name);
        ASSERT_EQ(dst.encoding, chime::SampleEncoding::OggVorbis);
        ASSERT_EQ(chime::frameCount(dst), src.frames());
        // The stream hears the loop come round at both its ends.
        EXPECT_EQ(dst.leadFrames, std::min<std::size_t>(4096, src.frames()));
        EXPECT_EQ(dst.tailFrames, dst.leadFrames);
        chime::vorbis::StreamIndex index;
        chime::vorbis::Problem problem;
        const chime::vorbis::Bytes stream{dst.vorbis.data(), -1, 0, static_cast<std::uint32_t>(dst.vorbis.size())};
        ASSERT_TRUE(chime::vorbis::check(
            stream, {dst.channels, dst.sampleRate, src.frames() + dst.leadFrames + dst.tailFrames}, &index, &problem))
            << problem.rule;
        chime::vorbis::VorbisStream decoder;
        std::vector<std::int16_t> samples(src.frames() * static_cast<std::size_t>(dst.channels));
        ASSERT_TRUE(decoder.open(stream, index));
        ASSERT_TRUE(decoder.read(dst.leadFrames, static_cast<std::uint32_t>(src.frames()), samples.data()));
        bytes += dst.vorbis.size();
        pcmBytes += samples.size() * 2;
        int maxAbs = 0;
        for (auto v : samples) maxAbs = std::max(maxAbs, std::abs(static_cast<int>(v)));
        EXPECT_GT(maxAbs, 20000) << "stored far under full scale";
        EXPECT_LT(maxAbs, 32767) << "clipped";
        const double stored = maxAbs / 32767.0 * dst.gain;
        EXPECT_NEAR(stored, src.peak(), src.peak() * 0.15) << "the level is not where it was mixed";
    }
    EXPECT_LT(static_cast<double>(bytes), 0.12 * static_cast<double>(pcmBytes)) << "the music is barely compressed";
    for (std::size_t i = 1; i < p.events.size(); ++i)
        for (const auto& l : p.events[i].layers) {
            EXPECT_EQ(l.encoding, chime::SampleEncoding::Pcm16) << p.events[i].path;
            int maxAbs = 0;
            for (auto v : l.samples) maxAbs = std::max(maxAbs, std::abs(static_cast<int>(v)));
            EXPECT_GT(maxAbs, 30000) << p.events[i].path;
        }
}

} // namespace
