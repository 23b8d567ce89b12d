// The game's sound content (see Bank.h).
#include "tools/soundgen/Bank.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "tools/soundgen/Effects.h"
#include "platform/chime/dsp/LimitBuffer.h"
#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/Music.h"

namespace soundgen {

namespace {

// The round's music level, and the settings (Start, Density, Time) it is
// measured at: a round's first seconds with two cells, the middle of a
// round, late in a round with a dozen cells, and a crowded late round.
constexpr double kRoundLufs = -15.8;
constexpr double kRoundSettings[][3] = {{1.0, 0.2, 0.0}, {1.0, 0.8, 0.5}, {1.0, 1.2, 1.0}, {1.0, 1.7, 1.0}};

// The settings whose sum the layers are limited for: the round's early,
// middle and late, sparse and crowded, and the title screen before and
// after a round.
constexpr double kLimitedSettings[][3] = {{1.0, 0.2, 0.0}, {1.0, 1.0, 0.0}, {1.0, 3.0, 0.0}, {1.0, 5.0, 0.0},
                                          {1.0, 0.8, 0.5}, {1.0, 1.7, 0.5}, {1.0, 5.0, 0.5}, {1.0, 1.2, 1.0},
                                          {1.0, 1.7, 1.0}, {1.0, 5.0, 1.0}, {0.0, 0.1, 0.0}, {0.0, 0.1, 1.0}};

// Where the layers' sum is limited, and the loudest the music may get at any
// parameter setting: the effects need room over it under the engine's
// limiter (which starts at -1.9 dBFS).
constexpr double kBusCeilingDb = -10.0;
constexpr double kMusicPeakDb = -5.5;

double clampTo(const std::vector<MusicParameter>& params, const std::string& name, double v) {
    for (const auto& p : params)
        if (p.name == name) return std::clamp(v, static_cast<double>(p.minimum), static_cast<double>(p.maximum));
    return v;
}

// The peak of mixMusic(music, start, density, time), worked out a block at a
// time so that many settings can be measured at once without a loop-long
// buffer each.
double mixPeak(const MusicEvent& music, double start, double density, double time) {
    std::vector<double> gains;
    for (const MusicLayer& l : music.layers) gains.push_back(l.gainAt(start, density, time, music.parameters));
    constexpr std::size_t kBlock = 4096;
    std::vector<float> bl(kBlock), br(kBlock);
    double peak = 0;
    for (std::size_t base = 0; base < music.loopFrames; base += kBlock) {
        const std::size_t m = std::min(kBlock, music.loopFrames - base);
        std::fill(bl.begin(), bl.end(), 0.0f);
        std::fill(br.begin(), br.end(), 0.0f);
        for (std::size_t k = 0; k < music.layers.size(); ++k) {
            const Stereo& a = music.layers[k].audio;
            const std::size_t n = a.frames();
            if (gains[k] <= 0 || n == 0) continue;
            const auto g = static_cast<float>(gains[k]);
            for (std::size_t i = 0; i < m; ++i) {
                const std::size_t j = (base + i) % n;
                bl[i] += a.left[j] * g;
                br[i] += a.right[j] * g;
            }
        }
        for (std::size_t i = 0; i < m; ++i)
            peak = std::max({peak, static_cast<double>(std::fabs(bl[i])), static_cast<double>(std::fabs(br[i]))});
    }
    return peak;
}

void scaleLayers(MusicEvent& music, double g) {
    for (MusicLayer& l : music.layers) l.audio.scale(g);
}

// The integrated loudness of the round, its settings' powers averaged.
double roundLufs(const MusicEvent& music) {
    std::vector<std::future<double>> powers;
    for (const auto& r : kRoundSettings)
        powers.push_back(std::async(std::launch::async, [&music, r] {
            const Stereo m = mixMusic(music, r[0], r[1], r[2]);
            return loudness::toPower(loudness::integrated(m.left, m.right));
        }));
    double power = 0;
    for (auto& p : powers) power += p.get() / static_cast<double>(std::size(kRoundSettings));
    return loudness::toLufs(power);
}

// One limiter gain for all the loop-long layers, from the largest magnitude
// that any of the settings heard in play reaches at each frame: whatever
// the parameters, the layers' sum then stays under the ceiling (short
// layers, which repeat inside the loop, keep their own peaks).
void limitTogether(MusicEvent& music, double ceiling) {
    std::vector<std::future<Stereo>> mixes;
    for (const auto& r : kLimitedSettings)
        mixes.push_back(std::async(std::launch::async, [&music, r] { return mixMusic(music, r[0], r[1], r[2]); }));
    std::vector<float> level(music.loopFrames, 0.0f);
    for (auto& f : mixes) {
        const Stereo m = f.get();
        for (std::size_t i = 0; i < level.size(); ++i)
            level[i] = std::max({level[i], std::fabs(m.left[i]), std::fabs(m.right[i])});
    }
    // A 4 ms ramp and an 80 ms release, the shape each layer was limited with.
    const std::vector<float> gain =
        chime::dsp::limiterGain(level.data(), level.size(), true, kRate, {static_cast<float>(ceiling), 6, 0.08f});
    std::vector<std::future<void>> jobs;
    for (MusicLayer& l : music.layers) {
        if (l.audio.frames() != music.loopFrames) continue;
        jobs.push_back(std::async(std::launch::async, [&l, &gain] {
            for (std::size_t i = 0; i < gain.size(); ++i) {
                l.audio.left[i] = static_cast<float>(l.audio.left[i] * gain[i]);
                l.audio.right[i] = static_cast<float>(l.audio.right[i] * gain[i]);
            }
        }));
    }
    for (auto& j : jobs) j.get();
}

} // namespace

double GainCurve::at(double value) const {
    if (points.empty()) return 1.0;
    if (value <= points.front().value) return points.front().gain;
    if (value >= points.back().value) return points.back().gain;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const CurvePoint& a = points[i - 1];
        const CurvePoint& b = points[i];
        if (value <= b.value) {
            const double span = b.value - a.value;
            const double u = span > 0 ? (value - a.value) / span : 1.0;
            return a.gain + (b.gain - a.gain) * u;
        }
    }
    return points.back().gain;
}

double MusicLayer::gainAt(double start, double density, double time, const std::vector<MusicParameter>& params) const {
    double g = 1.0;
    for (const GainCurve& c : curves) {
        double v = 0;
        if (c.parameter == "Start")
            v = start;
        else if (c.parameter == "Density")
            v = density;
        else if (c.parameter == "Time")
            v = time;
        g *= c.at(clampTo(params, c.parameter, v));
    }
    return g;
}

Stereo mixMusic(const MusicEvent& music, double start, double density, double time) {
    Stereo out(music.loopFrames, true);
    for (const MusicLayer& l : music.layers) {
        const double g = l.gainAt(start, density, time, music.parameters);
        const std::size_t n = l.audio.frames();
        if (g <= 0 || n == 0) continue;
        // A shorter layer repeats inside the loop, as the engine plays it.
        for (std::size_t base = 0; base < out.frames(); base += n) {
            const std::size_t m = std::min(n, out.frames() - base);
            float* ol = out.left.data() + base;
            float* orr = out.right.data() + base;
            const float* il = l.audio.left.data();
            const float* ir = l.audio.right.data();
            const auto gf = static_cast<float>(g);
            for (std::size_t i = 0; i < m; ++i) {
                ol[i] += il[i] * gf;
                orr[i] += ir[i] * gf;
            }
        }
    }
    return out;
}

Bank buildBank() {
    Bank bank;
    auto effects = std::async(std::launch::async, makeOneShots);
    bank.music = composeMusic();

    // Levels: the layers scaled together so a round reads kRoundLufs; then
    // limited together, as one bus, so no setting that matters peaks over
    // kBusCeilingDb; then brought back to kRoundLufs. The last check keeps
    // every setting of the three parameters under kMusicPeakDb.
    scaleLayers(bank.music, dbToGain(kRoundLufs - roundLufs(bank.music)));
    limitTogether(bank.music, dbToGain(kBusCeilingDb));
    scaleLayers(bank.music, dbToGain(kRoundLufs - roundLufs(bank.music)));
    std::vector<std::future<double>> peaks;
    for (double s : {0.0, 0.5, 1.0})
        for (double d : {0.1, 0.4, 1.0, 1.7, 3.0, 5.0})
            for (double t : {0.0, 0.5, 1.0})
                peaks.push_back(
                    std::async(std::launch::async, [&bank, s, d, t] { return mixPeak(bank.music, s, d, t); }));
    double worst = 0;
    for (auto& p : peaks) worst = std::max(worst, p.get());
    if (worst > dbToGain(kMusicPeakDb)) scaleLayers(bank.music, dbToGain(kMusicPeakDb) / worst);

    bank.oneShots = effects.get();
    return bank;
}

} // namespace soundgen
