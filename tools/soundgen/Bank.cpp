// The game's sound content (see Bank.h).
#include "tools/soundgen/Bank.h"

#include <algorithm>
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

double MusicLayer::gainAt(double start, double density, double time,
                          const std::vector<MusicParameter>& params) const {
    double g = 1.0;
    for (const GainCurve& c : curves) {
        double v = 0;
        if (c.parameter == "Start") v = start;
        else if (c.parameter == "Density") v = density;
        else if (c.parameter == "Time") v = time;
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
                peaks.push_back(std::async(std::launch::async,
                                           [&bank, s, d, t] { return mixMusic(bank.music, s, d, t).peak(); }));
    double worst = 0;
    for (auto& p : peaks) worst = std::max(worst, p.get());
    if (worst > 0)
        for (MusicLayer& l : bank.music.layers) l.audio.scale(dbToGain(kMusicPeakDb) / worst);

    bank.oneShots = effects.get();
    return bank;
}

} // namespace soundgen
