// Building blocks of the sound generator (see Synth.h).
#include "tools/soundgen/Synth.h"

#include <algorithm>
#include <array>

namespace soundgen {

// Oscillators, envelopes and conversions here depend only on their arguments, while Rng, the
// filters and the delay lines carry state from sample to sample and so must be fed in time order.
// Rendered frames gather in a Stereo buffer. The three effects at the end build fresh state on
// each call and pass a per-sample step to runSettled, which owns the loop handling and writes the
// buffer back on its last pass.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
double gainToDb(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : -999.0; }

// The state must never be zero, since shifts and xors would keep it there; the constructor
// replaces a zero seed. The multiplied value is returned but not stored.
std::uint64_t Rng::next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 53 bits, a double's full precision, and divides by 2^53, so the largest result
// stays just below 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

void Stereo::add(std::int64_t i, double l, double r) {
    const auto n = static_cast<std::int64_t>(left.size());
    if (n == 0) return;
    if (loop) {
        if (i < 0 || i >= n) {
            // The remainder keeps the sign of i, hence the correction below: with n = 10, i = -3
            // stays -3 and then becomes 7.
            i %= n;
            if (i < 0) i += n;
        }
    } else if (i < 0 || i >= n) {
        return;
    }
    left[static_cast<std::size_t>(i)] += static_cast<float>(l);
    right[static_cast<std::size_t>(i)] += static_cast<float>(r);
}

void Stereo::scale(double g) {
    for (auto& s : left) s = static_cast<float>(s * g);
    for (auto& s : right) s = static_cast<float>(s * g);
}

void Stereo::mixFrom(const Stereo& other, double gain) {
    const std::size_t n = std::min(frames(), other.frames());
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = static_cast<float>(left[i] + other.left[i] * gain);
        right[i] = static_cast<float>(right[i] + other.right[i] * gain);
    }
}

double Stereo::peak() const {
    double p = 0;
    for (float s : left) p = std::max(p, static_cast<double>(std::fabs(s)));
    for (float s : right) p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

double Stereo::rms() const {
    if (left.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    return std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
}

Pan::Pan(double p) {
    // Maps -1..1 to an angle of 0..pi/2. The sqrt(2) makes both gains 1 at the centre and about
    // 1.414 on one side when fully panned, with l*l + r*r staying at 2.
    const double a = (std::clamp(p, -1.0, 1.0) + 1.0) * 0.25 * kPi;
    l = std::cos(a) * std::sqrt(2.0);
    r = std::sin(a) * std::sqrt(2.0);
}

// Smooths an upward jump of height 2 at the phase wrap, within dt on either side. It nears +1 just
// before the wrap and is -1 at 0, so subtracting it brings the saw to 0 on both sides.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double sawWave(double phase, double dt) { return 2.0 * phase - 1.0 - polyBlep(phase, dt); }

double squareWave(double phase, double dt, double width) {
    double v = phase < width ? 1.0 : -1.0;
    v += polyBlep(phase, dt);
    // Shifts the phase so the falling edge lands on 0: with width 0.25, phase 0.25 becomes 1 and
    // wraps to 0. That edge goes down, so its correction is subtracted.
    double p2 = phase + (1.0 - width);
    p2 -= std::floor(p2);
    v -= polyBlep(p2, dt);
    return v;
}

double triWave(double phase) { return 1.0 - 4.0 * std::fabs(phase - 0.5); }

namespace {
constexpr int kSineSize = 4096;
const std::vector<double>& sineTable() {
    static const std::vector<double> table = [] {
        // The extra entry gives interpolation from the last step, 4095, a right-hand neighbour.
        std::vector<double> t(kSineSize + 1);
        for (int i = 0; i <= kSineSize; ++i) t[static_cast<std::size_t>(i)] = std::sin(kTwoPi * i / kSineSize);
        return t;
    }();
    return table;
}
} // namespace

double sine(double phase) {
    static const std::vector<double>& t = sineTable();
    const double p = (phase - std::floor(phase)) * kSineSize;
    const auto i = static_cast<std::size_t>(p);
    const double f = p - static_cast<double>(i);
    return t[i] + (t[i + 1] - t[i]) * f;
}

double Adsr::at(double t, double hold) const {
    if (t < 0) return 0;
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        u -= attack;
        if (u < decay) return 1.0 + (sustain - 1.0) * (u / decay);
        return sustain;
    };
    if (t < hold) return held(t);
    // Release starts from the level actually reached, even in mid-attack: attack 0.1 and hold 0.05
    // give 0.5, and the squared fade leaves 0.125 halfway through the release.
    const double level = held(hold);
    const double u = t - hold;
    if (u >= release) return 0;
    const double k = 1.0 - u / release;
    return level * k * k;
}

double pluckEnv(double t, double attack, double decayTime) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decayTime);
}

void Svf::set(double cutoffHz, double q) {
    const double fc = std::clamp(cutoffHz, 20.0, kRate * 0.24);
    f_ = 2.0 * std::sin(kPi * fc / (2.0 * kRate)); // oversampled twice
    // Damping is the inverse of q; the floor of 0.5 keeps it at 2 or less.
    damp_ = 1.0 / std::max(q, 0.5);
}

double Svf::process(double x) {
    // Both half-steps use the same input, and the order matters: high needs the new low but the
    // previous band.
    for (int k = 0; k < 2; ++k) {
        low += f_ * band;
        high = x - low - damp_ * band;
        band += f_ * high;
    }
    return low;
}

void OnePole::setLowpass(double cutoffHz) {
    a_ = 1.0 - std::exp(-kTwoPi * std::clamp(cutoffHz, 1.0, kRate * 0.49) / kRate);
}

namespace {

// Runs a stateful stereo process over the buffer. A loop is run over and over
// (at least twice, and for at least eight seconds) and only the last, settled
// pass is kept, so echoes and reverb of the end ring on into the start.
template <class F>
void runSettled(Stereo& buf, F&& step) {
    const std::size_t n = buf.frames();
    if (n == 0) return;
    std::vector<float> inL = buf.left, inR = buf.right;
    // A two-second loop takes 1 + 4 = 5 passes, a twenty-second one 2. A one-shot gets a single
    // pass, so its tail is cut at the buffer's end.
    const int passes =
        buf.loop ? 1 + std::max(1, static_cast<int>(std::ceil(8.0 * kRate / static_cast<double>(n)))) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            double l = inL[i], r = inR[i];
            step(l, r);
            if (pass == passes - 1) {
                buf.left[i] = static_cast<float>(l);
                buf.right[i] = static_cast<float>(r);
            }
        }
    }
}

class Comb {
public:
    explicit Comb(int len) : buf_(static_cast<std::size_t>(len), 0.0) {}
    double process(double x, double fb, double damp) {
        const double y = buf_[pos_];
        // Low-passes the recirculating signal, so high frequencies die away faster as damp rises.
        store_ = y * (1.0 - damp) + store_ * damp;
        buf_[pos_] = x + store_ * fb;
        if (++pos_ == buf_.size()) pos_ = 0;
        return y;
    }

private:
    std::vector<double> buf_;
    std::size_t pos_ = 0;
    double store_ = 0;
};

class Allpass {
public:
    explicit Allpass(int len) : buf_(static_cast<std::size_t>(len), 0.0) {}
    double process(double x) {
        const double b = buf_[pos_];
        const double y = -x + b;
        // Half of the delayed value recirculates: an impulse of 1 comes out as -1, then 1, 0.5,
        // 0.25 at successive buffer lengths.
        buf_[pos_] = x + b * 0.5;
        if (++pos_ == buf_.size()) pos_ = 0;
        return y;
    }

private:
    std::vector<double> buf_;
    std::size_t pos_ = 0;
};

} // namespace

void pingPongDelay(Stereo& buf, double delaySeconds, double feedback, double wet, double toneHz) {
    const auto len = static_cast<std::size_t>(std::max(1.0, delaySeconds * kRate));
    std::vector<double> dl(len, 0.0), dr(len, 0.0);
    std::size_t pos = 0;
    OnePole toneL, toneR;
    toneL.setLowpass(toneHz);
    toneR.setLowpass(toneHz);
    runSettled(buf, [&](double& l, double& r) {
        // Both lines are read before either is written, because each slot is about to be replaced
        // and outL feeds the right line.
        const double outL = dl[pos], outR = dr[pos];
        // The left line feeds the right and back: echoes bounce across the field.
        const double mono = 0.5 * (l + r);
        dl[pos] = toneL.lowpass(mono + outR * feedback);
        dr[pos] = toneR.lowpass(outL * feedback);
        if (++pos == len) pos = 0;
        l += outL * wet;
        r += outR * wet;
    });
}

void dcBlock(Stereo& buf) {
    // y[n] = x[n] - x[n-1] + R y[n-1], R for a corner near 5 Hz.
    const double R = 1.0 - kTwoPi * 5.0 / kRate;
    double xl = 0, yl = 0, xr = 0, yr = 0;
    runSettled(buf, [&](double& l, double& r) {
        yl = l - xl + R * yl;
        // Stores the input before l is overwritten with the output; the next difference needs the
        // unfiltered sample.
        xl = l;
        yr = r - xr + R * yr;
        xr = r;
        l = yl;
        r = yr;
    });
}

void reverb(Stereo& buf, double roomSize, double damping, double wet) {
    // Comb and allpass lengths at 48 kHz, mutually prime-ish; the right channel is offset.
    static constexpr std::array<int, 8> kCombs = {1217, 1295, 1393, 1479, 1557, 1637, 1709, 1783};
    static constexpr std::array<int, 4> kAllpasses = {605, 480, 371, 245};
    constexpr int kSpread = 25;
    std::vector<Comb> cl, cr;
    std::vector<Allpass> al, ar;
    for (int c : kCombs) {
        cl.emplace_back(c);
        cr.emplace_back(c + kSpread);
    }
    for (int a : kAllpasses) {
        al.emplace_back(a);
        ar.emplace_back(a + kSpread);
    }
    // Feedback spans 0.70 to 0.98, staying below 1 so the combs decay; a room size of 0.5 gives
    // 0.84.
    const double fb = 0.70 + 0.28 * std::clamp(roomSize, 0.0, 1.0);
    const double damp = std::clamp(damping, 0.0, 0.95);
    runSettled(buf, [&](double& l, double& r) {
        // Both channels share one mono feed, scaled down because eight recirculating combs are
        // summed. The wet signal's stereo width comes only from the longer right-hand delays.
        const double in = (l + r) * 0.015;
        double ol = 0, orr = 0;
        for (std::size_t k = 0; k < cl.size(); ++k) {
            ol += cl[k].process(in, fb, damp);
            orr += cr[k].process(in, fb, damp);
        }
        for (std::size_t k = 0; k < al.size(); ++k) {
            ol = al[k].process(ol);
            orr = ar[k].process(orr);
        }
        l += ol * wet;
        r += orr * wet;
    });
}

} // namespace soundgen
