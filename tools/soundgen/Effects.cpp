// The seven one-shot effects (see Effects.h). Each is set to a loudness of
// its own around the round's music (about -16 LUFS): the round's start and
// the death warning over it, the frequent chain blips and the destroy storm,
// which pile up, a little under it. Peaks are held under kEffectPeakDb, so
// that an effect over the music's loudest moment asks the engine's
// look-ahead limiter for little or nothing.
#include "tools/soundgen/Effects.h"

#include <algorithm>
#include <cmath>

#include "tools/soundgen/Instruments.h"
#include "platform/chime/dsp/LimitBuffer.h"
#include "tools/soundgen/Loudness.h"

namespace soundgen {

namespace {

Stereo shot(double seconds) { return Stereo(static_cast<std::size_t>(seconds * kRate), false); }

std::int64_t frames(const Stereo& s) { return static_cast<std::int64_t>(s.frames()); }

// Short fade at the very end so no effect stops on a step.
void fadeTail(Stereo& s, double seconds) {
    const auto n = s.frames();
    const auto f = std::min(n, static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < f; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(f);
        s.left[n - 1 - i] = static_cast<float>(s.left[n - 1 - i] * g);
        s.right[n - 1 - i] = static_cast<float>(s.right[n - 1 - i] * g);
    }
}

constexpr double kEffectPeakDb = -11.5;

// Takes out any offset, sets the loudness (the loudest 400 ms, or the whole
// effect if it is shorter) and holds the peaks at kEffectPeakDb: the limiter
// takes the front off the attack, so the level is set again and the peaks
// held again until both hold. Effects that stack or land together (a
// chain's blips, two at once; the knock, which often comes in the same
// frame as a blip) hold theirs lower; the round's start and the death
// warning, which must be heard over everything, higher. An effect that
// swells to its end (fadeSeconds > 0) is faded after the limiter, which
// would otherwise lift its fade back up to the held peaks, and its loudness
// is read as it will be heard, faded.
void setLoudness(Stereo& s, double lufs, double peakDb = kEffectPeakDb, double fadeSeconds = 0) {
    dcBlock(s);
    for (int pass = 0; pass < 4; ++pass) {
        Stereo heard = s;
        if (fadeSeconds > 0) fadeTail(heard, fadeSeconds);
        const double now = loudness::momentaryMax(heard.left, heard.right);
        if (!std::isfinite(now)) return;
        s.scale(dbToGain(lufs - now));
        // A short ramp (1.3 ms) and release (12 ms): it takes only the front off an attack.
        chime::dsp::limitBuffer(s.left.data(), s.right.data(), s.frames(), s.loop, kRate,
                                {static_cast<float>(dbToGain(peakDb)), 2, 0.012f});
    }
    if (fadeSeconds > 0) fadeTail(s, fadeSeconds);
}

// An FM bell tone that rings from `at`.
void bellTone(Stereo& s, std::int64_t at, double hz, double vel, double decay, double pan) {
    const Pan p(pan);
    for (std::int64_t i = 0; at + i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = pluckEnv(t, 0.002, decay) * vel;
        const double idx = 1.1 * std::exp(-t / 0.05);
        const double v = std::sin(kTwoPi * hz * t + idx * std::sin(kTwoPi * hz * 3.5 * t)) +
                         0.3 * std::sin(kTwoPi * hz * 2.0 * t) * std::exp(-t / 0.2);
        s.add(at + i, v * env * p.l, v * env * p.r);
    }
}

} // namespace

Stereo startGame() {
    Stereo s = shot(1.2);
    // F major climbing from C6 to F7, a note every 70 ms, the top note held longest.
    static const int notes[] = {84, 89, 93, 96, 101};
    for (int k = 0; k < 5; ++k) {
        const double decay = k == 4 ? 0.35 : 0.22;
        bellTone(s, static_cast<std::int64_t>(k * 0.07 * kRate), midiHz(notes[k]), 0.6 + 0.1 * k, decay,
                 -0.5 + 0.25 * k);
    }
    // A soft rising sweep under the bells.
    const Pan c(0.0);
    double ph = 0;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(0.45 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        ph += (300.0 * std::pow(4.0, t / 0.45)) / kRate;
        const double e = std::sin(kPi * t / 0.45) * 0.25;
        const double v = triWave(ph - std::floor(ph)) * e;
        s.add(i, v * c.l, v * c.r);
    }
    reverb(s, 0.6, 0.4, 0.5);
    fadeTail(s, 0.15);
    setLoudness(s, -13.5, -10.0);
    return s;
}

Stereo slipCellule() {
    Stereo s = shot(0.15);
    double ph = 0;
    for (std::int64_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch jumps up as the membrane pops, like a bubble surfacing.
        const double hz = 340.0 + 680.0 * (1.0 - std::exp(-t / 0.018));
        ph += hz / kRate;
        const double a = std::min(1.0, t / 0.0015);
        const double v = std::sin(kTwoPi * ph) * a * std::exp(-t / 0.045) +
                         0.3 * std::sin(kTwoPi * 2.0 * ph) * a * std::exp(-t / 0.012);
        s.add(i, v, v);
    }
    fadeTail(s, 0.03);
    setLoudness(s, -14.5);
    return s;
}

Stereo hitSpread() {
    Stereo s = shot(0.1);
    double ph = 0;
    for (std::int64_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // An octave-and-a-fifth upward glide in 60 ms.
        const double hz = 1175.0 * std::pow(3.0, std::min(t, 0.06) / 0.06);
        ph += hz / kRate;
        const double a = std::min(1.0, t / 0.001);
        const double e = a * std::exp(-t / 0.04);
        const double v = (std::sin(kTwoPi * ph) + 0.2 * std::sin(kTwoPi * 2.0 * ph)) * e;
        s.add(i, v, v);
    }
    fadeTail(s, 0.02);
    setLoudness(s, -17.5, -15.0);
    return s;
}

Stereo hitCellule() {
    Stereo s = shot(0.1);
    Rng rng(0x4B4Eu);
    Svf tapFilter;
    tapFilter.set(1500.0, 1.5);
    for (std::int64_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double a = std::min(1.0, t / 0.0008);
        // A small hollow wood block: two modes in the middle of the range,
        // where the music leaves room, over a soft thump that gives it body.
        const double body = std::sin(kTwoPi * 1050.0 * t) * std::exp(-t / 0.028) +
                            0.5 * std::sin(kTwoPi * 1050.0 * 1.81 * t) * std::exp(-t / 0.011) +
                            0.3 * std::sin(kTwoPi * 300.0 * t) * std::exp(-t / 0.012);
        tapFilter.process(rng.bipolar());
        const double tap = tapFilter.band * std::exp(-t / 0.003) * 1.2;
        const double v = (body + tap) * a;
        s.add(i, v, v);
    }
    fadeTail(s, 0.02);
    setLoudness(s, -15.0, -12.5);
    return s;
}

Stereo destroyBurst() {
    Stereo s = shot(0.42);
    Rng rng(0xDE57u);
    Svf fl, fr;
    Svf lowCutL, lowCutR; // high-passes at 200 Hz, 12 dB an octave
    lowCutL.set(200.0, 0.7);
    lowCutR.set(200.0, 0.7);
    double ph = 0, holdL = 0, holdR = 0;
    for (std::int64_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        if ((i & 15) == 0) {
            const double c = 900.0 + 7000.0 * std::exp(-t / 0.15);
            fl.set(c, 1.2);
            fr.set(c * 1.1, 1.2);
        }
        // The growl falls from about 520 to 230 Hz: over the kick and the
        // bass, so the burst is heard in a storm instead of thickening them.
        ph += (290.0 * std::exp(-t / 0.25) + 230.0) / kRate;
        const double growl = sawWave(ph - std::floor(ph), 520.0 / kRate);
        const double nl = fl.process(rng.bipolar()), nr = fr.process(rng.bipolar());
        const double e = std::min(1.0, t / 0.002) * std::exp(-t / 0.11);
        double l = softClip(3.5 * (nl + 0.4 * growl)) * e;
        double r = softClip(3.5 * (nr + 0.4 * growl)) * e;
        // Crush: hold every sixth sample and quantise to a few bits.
        if (i % 6 == 0) {
            holdL = std::round(l * 12.0) / 12.0;
            holdR = std::round(r * 12.0) / 12.0;
        }
        // What the crushing and the clipping fold down under the growl goes.
        lowCutL.process(0.5 * l + 0.5 * holdL);
        lowCutR.process(0.5 * r + 0.5 * holdR);
        s.add(i, lowCutL.high, lowCutR.high);
    }
    fadeTail(s, 0.05);
    setLoudness(s, -17.0);
    return s;
}

Stereo deathGrow() {
    Stereo s = shot(1.5);
    Svf f;
    double p1 = 0, p2 = 0, pt = 0;
    const double len = 1.5;
    for (std::int64_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = t / len;
        // Two octaves up over the cell's last second and a half.
        const double hz = 110.0 * std::pow(4.0, x * x * 0.7 + x * 0.3);
        if ((i & 15) == 0) f.set(400.0 + 3200.0 * x * x, 2.5);
        const double d1 = hz * 1.004 / kRate, d2 = hz * 0.996 / kRate;
        p1 += d1;
        p2 += d2;
        p1 -= std::floor(p1);
        p2 -= std::floor(p2);
        // A pulsing warning that speeds up as it grows.
        pt += (4.0 + 14.0 * x) / kRate;
        const double trem = 0.65 + 0.35 * std::sin(kTwoPi * pt);
        const double swell = (0.04 + 0.96 * x * x * x * x) * std::min(1.0, t / 0.02);
        // One voice (two detuned oscillators through one filter), swaying a
        // little from side to side with the pulse: the same in both
        // channels, so a mono speaker loses nothing of it.
        const double v = f.process(sawWave(p1, d1) + 0.5 * squareWave(p2, d2)) * swell * trem;
        const Pan pan(0.3 * std::sin(kPi * pt));
        s.add(i, v * pan.l, v * pan.r);
    }
    setLoudness(s, -15.0, -9.3, 0.12);
    return s;
}

Stereo vanish() {
    Stereo s = shot(0.8);
    Rng rng(0x5BA4Cu);
    // Sparkles scattered over the first half second, each higher and quieter
    // than the average of the ones before, over a falling shimmer.
    static const int pent[] = {0, 2, 4, 7, 9};
    for (int k = 0; k < 18; ++k) {
        const double when = 0.5 * (k / 18.0) + 0.02 * rng.uniform();
        const int note = 96 + pent[rng.below(5)] + 12 * rng.below(2);
        const double vel = 0.7 * std::exp(-when / 0.3);
        const auto at = static_cast<std::int64_t>(when * kRate);
        const double hz = midiHz(note);
        const Pan p(rng.bipolar() * 0.9);
        for (std::int64_t i = 0; at + i < frames(s); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double v = std::sin(kTwoPi * hz * t) * pluckEnv(t, 0.001, 0.06) * vel;
            s.add(at + i, v * p.l, v * p.r);
        }
    }
    double ph = 0;
    for (std::int64_t i = 0; i < frames(s); ++i) {
        const double t = static_cast<double>(i) / kRate;
        ph += (2200.0 * std::pow(0.5, t / 0.8)) / kRate;
        const double v = (sine(ph) + sine(1.013 * ph)) * 0.1 * std::exp(-t / 0.25) * std::min(1.0, t / 0.01);
        s.add(i, v, v);
    }
    reverb(s, 0.7, 0.3, 0.6);
    fadeTail(s, 0.2);
    setLoudness(s, -16.0);
    return s;
}

std::vector<OneShot> makeOneShots() {
    std::vector<OneShot> v;
    using chime::LimitBehaviour;
    // Every effect has limits: the same effect asked for twice in one frame
    // (cells born together vanish together, two cells reach the spikes
    // together) would add in phase, twice as loud. The second in a frame is
    // refused, and those that come in crowds are spaced out.
    v.push_back({"Gemmolia/OneShot/Start_Game", startGame(), {1, LimitBehaviour::StealOldest, 100}});
    v.push_back({"Gemmolia/OneShot/Slip_Cellule", slipCellule(), {2, LimitBehaviour::StealOldest, 30}});
    v.push_back({"Gemmolia/OneShot/Vanish", vanish(), {3, LimitBehaviour::StealOldest, 60}});
    v.push_back({"Gemmolia/OneShot/Destroy", destroyBurst(), {1, LimitBehaviour::Refuse, 0}});
    v.push_back({"Gemmolia/OneShot/Hit_Spread", hitSpread(), {2, LimitBehaviour::StealOldest, 40}});
    v.push_back({"Gemmolia/OneShot/Hit_Cellule", hitCellule(), {0, LimitBehaviour::Refuse, 80}});
    v.push_back({"Gemmolia/OneShot/DeathGrow", deathGrow(), {2, LimitBehaviour::Refuse, 150}});
    return v;
}

} // namespace soundgen
