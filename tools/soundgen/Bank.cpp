// The game's sound content (see Bank.h).
#include "tools/soundgen/Bank.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Music.h"

namespace soundgen {

namespace {

// The loudest the music may get at any parameter setting.
constexpr double kMusicPeakDb = -6.5;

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

    // Scale all layers together so the loudest setting of the three
    // parameters peaks at kMusicPeakDb.
    std::vector<std::future<double>> peaks;
    for (double s : {0.0, 0.5, 1.0})
        for (double d : {0.1, 1.0, 2.0, 3.0, 5.0})
            for (double t : {0.0, 0.5, 1.0})
                peaks.push_back(
                    std::async(std::launch::async, [&bank, s, d, t] { return mixPeak(bank.music, s, d, t); }));
    double worst = 0;
    for (auto& p : peaks) worst = std::max(worst, p.get());
    if (worst > 0)
        for (MusicLayer& l : bank.music.layers) l.audio.scale(dbToGain(kMusicPeakDb) / worst);

    bank.oneShots = effects.get();
    return bank;
}

} // namespace soundgen
