// Building blocks of the sound generator: a seeded noise source, band-limited
// oscillators, envelopes, filters, a delay and a small reverb, plus the stereo
// buffer every voice renders into.
//
// Everything here is deterministic: no clock, no system randomness. A buffer can
// be a loop, in which case writes past its end wrap around to its start, so the
// tail of a note that rings over the loop point is heard at the top of the next
// pass and the loop has no seam.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
double midiHz(double note);
double dbToGain(double db);
double gainToDb(double gain);

// xorshift64*: small, fast and the same on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next();
    double uniform();                                  // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; } // [-1, 1)
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t state_;
};

// Two channels of float samples at kRate.
struct Stereo {
    std::vector<float> left, right;
    bool loop = false; // writes past the end wrap to the start

    Stereo() = default;
    Stereo(std::size_t frames, bool isLoop) : left(frames, 0.0f), right(frames, 0.0f), loop(isLoop) {}
    std::size_t frames() const { return left.size(); }

    // Adds one frame at position i (wrapping for loops, dropped past the end otherwise).
    void add(std::int64_t i, double l, double r);
    void scale(double g);
    void mixFrom(const Stereo& other, double gain);
    double peak() const;
    double rms() const;
};

// Equal-power pan: -1 left, 0 centre, +1 right.
struct Pan {
    double l, r;
    explicit Pan(double p);
};

// Band-limited waveforms by phase (0..1) and phase increment, with polyBLEP edges.
double polyBlep(double t, double dt);
double sawWave(double phase, double dt);
double squareWave(double phase, double dt, double width = 0.5);
double triWave(double phase);

// sin(2*pi*phase) from a table with linear interpolation: much cheaper than
// std::sin for the many sine partials, and exact to about 1e-6.
double sine(double phase);

// An exponential decay with time constant `tau` seconds, one sample per next():
// a running product instead of an exp() per sample.
struct Decay {
    double value = 1.0, factor;
    explicit Decay(double tau) : factor(std::exp(-1.0 / (tau * kRate))) {}
    double next() {
        const double v = value;
        value *= factor;
        return v;
    }
};

// Attack-decay-sustain-release envelope, evaluated at a time for a note held
// for `hold` seconds; the release runs after the hold.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 1.0, release = 0.1;
    double at(double t, double hold) const;
    double length(double hold) const { return hold + release; }
};

// Exponential-decay pluck envelope with a short linear attack.
double pluckEnv(double t, double attack, double decayTime);

// Chamberlin state-variable filter (run at 2x for stability at high cut-offs).
class Svf {
public:
    void set(double cutoffHz, double q);
    // Returns low-pass; band- and high-pass are read after the call.
    double process(double x);
    double low = 0, band = 0, high = 0;

private:
    double f_ = 0.1, damp_ = 1.0;
};

// One-pole low-pass / high-pass for gentle tone shaping.
class OnePole {
public:
    void setLowpass(double cutoffHz);
    double lowpass(double x) {
        z_ += a_ * (x - z_);
        return z_;
    }
    double highpass(double x) {
        z_ += a_ * (x - z_);
        return x - z_;
    }

private:
    double a_ = 1.0, z_ = 0.0;
};

// Stereo ping-pong delay, applied to a whole buffer. A loop is run several
// times and the settled last pass kept, so echoes of the end land at the start.
void pingPongDelay(Stereo& buf, double delaySeconds, double feedback, double wet, double toneHz);

// A small Schroeder/Moorer style reverb (parallel combs into series allpasses,
// decorrelated per channel), with the same settled treatment for loops.
void reverb(Stereo& buf, double roomSize, double damping, double wet);

// Removes any DC offset (a gentle high-pass at a few hertz), settled for loops.
void dcBlock(Stereo& buf);

// Soft saturation.
inline double softClip(double x) { return std::tanh(x); }

} // namespace soundgen
