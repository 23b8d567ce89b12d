// The instruments of the music (see Instruments.h).
#include "tools/soundgen/Instruments.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

// Turns notes and drum hits into sound, one sample at a time. The render functions place each note
// with stepFrame, start fresh oscillators, filters and envelopes for it, and mix the result in
// with out.add, so overlapping notes sum and no note cuts another off. Phases are counted in
// cycles, the unit sine takes; where they are accumulated, each sample adds pitch / kRate and
// wrapPhase brings the sum back into 0..1. Drum hits work the same way from a frame the caller
// gives. The noisy drums draw from the caller's Rng, so the order of the calls decides which noise
// each hit gets.
double wrapPhase(double p) { return p - std::floor(p); }

// Pan position for a pitch: low notes a little left, high ones a little right.
double pitchPan(int midi, double width) { return std::clamp((midi - 66) / 18.0, -1.0, 1.0) * width; }

} // namespace

void renderPad(Stereo& out, const std::vector<Note>& notes, double cutoffHz, double air) {
    static const double detune[3] = {-0.09, 0.0, 0.08}; // semitones
    static const double pans[3] = {-0.6, 0.0, 0.6};
    Adsr env{0.45, 0.8, 0.75, 1.4};
    for (const Note& n : notes) {
        const double hold = n.length * kStepSeconds;
        const auto len = static_cast<std::int64_t>(env.length(hold) * kRate);
        const std::int64_t at = stepFrame(n.step);
        // Start phases come from the note number, so the saws of a chord do not all jump together
        // at the onset, yet each render gives the same result. Note 60 gives 7.8, 22.2 and 42.6,
        // which wrap to 0.8, 0.2 and 0.6.
        double ph[3] = {0.13 * n.midi, 0.37 * n.midi, 0.71 * n.midi};
        for (double& p : ph) p = wrapPhase(p);
        double shimmer = 0;
        Svf fl, fr;
        Pan pn[3] = {Pan(pans[0]), Pan(pans[1]), Pan(pans[2])};
        double dts[3];
        for (int k = 0; k < 3; ++k) dts[k] = midiHz(n.midi + detune[k]) / kRate;
        const double airDt = midiHz(n.midi + 12) / kRate;
        for (std::int64_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The cutoff is refreshed every 32 samples, and i = 0 is among them, so the filters
            // are set before they first process anything. With cutoffHz at 1000 the left one goes
            // from 700 Hz at the start to 1200 Hz at 1.2 s and stays there; the right one runs 5%
            // higher.
            if ((i & 31) == 0) {
                // The filter opens a little with the swell of each chord.
                const double c = cutoffHz * (0.7 + 0.5 * std::min(1.0, t / 1.2));
                fl.set(c, 0.8);
                fr.set(c * 1.05, 0.8);
            }
            double l = 0, r = 0;
            for (int k = 0; k < 3; ++k) {
                const double dt = dts[k];
                const double s = sawWave(ph[k], dt);
                ph[k] = wrapPhase(ph[k] + dt);
                l += s * pn[k].l;
                r += s * pn[k].r;
            }
            const double e = env.at(t, hold) * n.velocity;
            double sl = fl.process(l * 0.33), sr = fr.process(r * 0.33);
            if (air > 0) {
                shimmer = wrapPhase(shimmer + airDt);
                // The shimmer joins after the filters, so a low cutoff does not dull it. Its level
                // swings between 0.2 and 1.0 of `air` once every 2 s.
                const double s = sine(shimmer) * air * (0.6 + 0.4 * sine(0.5 * t));
                sl += s * 0.8;
                sr += s * 0.8;
            }
            out.add(at + i, sl * e, sr * e);
        }
    }
}

// Phase modulation: a sine at twice the pitch pushes the phase of the main sine, and the push
// fades faster than the body for the usual decay lengths above 0.1 s, so the strike is bright and
// the tail nearly pure. The written note length is not used; decaySeconds alone decides how long
// it rings.
void renderBell(Stereo& out, const std::vector<Note>& notes, double decaySeconds, double brightness) {
    for (const Note& n : notes) {
        const double hz = midiHz(n.midi);
        const auto len = static_cast<std::int64_t>((decaySeconds * 5.0) * kRate);
        const std::int64_t at = stepFrame(n.step);
        const Pan pan(pitchPan(n.midi, 0.5));
        double pc = 0, pm = 0;
        const auto attack = static_cast<std::int64_t>(0.004 * kRate);
        Decay body(decaySeconds), index(0.1), third(0.15), octave(0.22), glint(0.08);
        for (std::int64_t i = 0; i < len; ++i) {
            // body.next() is first called when the 4 ms ramp ends, so the ramp meets the body at
            // the start of its decay. The other decays advance from the first sample, and each
            // must be called exactly once per sample to keep its time.
            const double a = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : body.next();
            const double e = a * n.velocity;
            const double idx = 1.6 * index.next();
            pm = wrapPhase(pm + hz * 2.0 / kRate);
            pc = wrapPhase(pc + hz / kRate);
            // The glassy upper range: an octave and two octaves up, ringing
            // shorter than the body, slightly off the exact ratio to shimmer.
            const double upper =
                brightness * (0.7 * sine(2.003 * pc) * octave.next() + 0.4 * sine(4.01 * pc) * glint.next());
            // idx is in radians while sine takes cycles, hence the division: the starting index of
            // 1.6 shifts the phase by at most about 0.25 cycle.
            const double s = sine(pc + idx * sine(pm) / kTwoPi) + 0.25 * sine(3.0 * pc) * third.next() + upper;
            out.add(at + i, s * e * pan.l, s * e * pan.r);
        }
    }
}

void renderPulsePluck(Stereo& out, const std::vector<Note>& notes, double cutoffHz) {
    for (const Note& n : notes) {
        const double hz = midiHz(n.midi);
        const auto len = static_cast<std::int64_t>(0.5 * kRate);
        const std::int64_t at = stepFrame(n.step);
        // Even steps go left and odd ones right, so a run of single steps bounces between the
        // sides. A fractional step is cut down first: 6.5 counts as 6 and goes left.
        const Pan pan(((static_cast<int>(n.step) % 2) ? 0.45 : -0.45));
        double ph = 0;
        Svf f;
        const double dt = hz / kRate;
        const auto attack = static_cast<std::int64_t>(0.002 * kRate);
        Decay decay(0.09);
        for (std::int64_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The closing filter makes the pluck: for a cutoffHz of 2000 it starts at 3100 Hz, is
            // near 1580 Hz after 50 ms and settles towards 700 Hz.
            if ((i & 15) == 0) f.set(cutoffHz * (0.35 + 1.2 * std::exp(-t / 0.05)), 1.4);
            // A pulse that is high for 0.3 of its cycle averages 0.3 - 0.7 = -0.4. Left in, that
            // offset would follow the envelope and add a thump to each note. Change the 0.4 along
            // with the width.
            const double s = f.process(squareWave(ph, dt, 0.3) + 0.4); // less its mean
            ph = wrapPhase(ph + dt);
            const double a = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : decay.next();
            const double e = a * n.velocity;
            out.add(at + i, s * e * pan.l, s * e * pan.r);
        }
    }
}

void renderBass(Stereo& out, const std::vector<Note>& notes) {
    Adsr env{0.004, 0.18, 0.55, 0.06};
    for (const Note& n : notes) {
        const double hz = midiHz(n.midi);
        // The note is let go after 90% of its written length, so repeated notes stay separate
        // instead of running together.
        const double hold = n.length * kStepSeconds * 0.9;
        const auto len = static_cast<std::int64_t>(env.length(hold) * kRate);
        const std::int64_t at = stepFrame(n.step);
        double ph = 0, ps = 0;
        Svf f;
        for (std::int64_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A small upward blip on the attack makes it bounce.
            const double bend = 1.0 + 0.04 * std::exp(-t / 0.012);
            // The bend goes into the phase step and not into the phase itself, so the pitch slides
            // from 4% high to the true note without a jump in the wave.
            const double dt = hz * bend / kRate;
            ph = wrapPhase(ph + dt);
            ps = wrapPhase(ps + dt);
            // The saw's cutoff drops from 1580 Hz towards 180 Hz with a 45 ms time constant,
            // leaving mostly the sine once the attack is over.
            if ((i & 15) == 0) f.set(180.0 + 1400.0 * std::exp(-t / 0.045), 1.6);
            const double body = sine(ph);
            const double bite = f.process(sawWave(ps, dt)) * 0.55;
            // Clipping comes before the envelope and the velocity, so a soft note has the same
            // tone as a loud one and the release does not change the colour.
            const double s = softClip((body + bite) * 1.2) * env.at(t, hold) * n.velocity;
            out.add(at + i, s, s);
        }
    }
}

void renderLead(Stereo& out, const std::vector<Note>& notes) {
    Adsr env{0.008, 0.2, 0.65, 0.12};
    for (const Note& n : notes) {
        const double hz = midiHz(n.midi);
        const double hold = n.length * kStepSeconds * 0.92;
        const auto len = static_cast<std::int64_t>(env.length(hold) * kRate);
        const std::int64_t at = stepFrame(n.step);
        double ph = 0, ps = 0;
        Svf f;
        double dt = hz / kRate;
        for (std::int64_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            if ((i & 15) == 0) {
                // Vibrato and filter move slowly: update them every 16 samples.
                const double vibDepth = 0.18 * std::clamp((t - 0.18) / 0.3, 0.0, 1.0); // semitones
                // There is no vibrato for the first 0.18 s, half depth at 0.33 s and the full 0.18
                // semitone from 0.48 s, so quick notes stay straight.
                const double vib = vibDepth * sine(5.2 * t);
                // Semitones become a frequency ratio through 2^(x / 12): the full 0.18 raises 440
                // Hz to about 444.6 Hz. Both oscillators use this dt, which keeps them in step.
                dt = hz * std::exp2(vib / 12.0) / kRate;
                f.set(1400.0 + 2200.0 * std::exp(-t / 0.09), 1.1);
            }
            ph = wrapPhase(ph + dt);
            ps = wrapPhase(ps + dt);
            // The 0.3 cancels the mean of a pulse 0.35 wide, as 0.35 - 0.65 = -0.3.
            const double s =
                (0.55 * f.process(squareWave(ps, dt, 0.35) + 0.3) + 0.6 * sine(ph)) * env.at(t, hold) * n.velocity;
            out.add(at + i, s, s);
        }
    }
}

void renderFlute(Stereo& out, const std::vector<Note>& notes) {
    Adsr env{0.05, 0.15, 0.85, 0.18};
    // One generator with a fixed seed serves the whole call: successive notes get different breath
    // noise, while rendering the same list again repeats it.
    Rng rng(0xF1u);
    for (const Note& n : notes) {
        const double hz = midiHz(n.midi);
        const double hold = n.length * kStepSeconds * 0.95;
        const auto len = static_cast<std::int64_t>(env.length(hold) * kRate);
        const std::int64_t at = stepFrame(n.step);
        const Pan pan(-0.35);
        double ph = 0;
        Svf breath;
        // The breath filter is tuned an octave above the note, so the noise follows the melody.
        // The small vibrato does not move it.
        breath.set(hz * 2.0, 2.0);
        double dt = hz / kRate;
        for (std::int64_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            if ((i & 15) == 0) {
                const double vib = 0.08 * sine(4.6 * t) * std::clamp(t / 0.4, 0.0, 1.0);
                dt = hz * std::exp2(vib / 12.0) / kRate;
            }
            ph = wrapPhase(ph + dt);
            // Called for its effect on the filter: the next line reads the band output this sample
            // leaves behind.
            breath.process(rng.bipolar());
            const double s = (sine(ph) + 0.18 * sine(2.0 * ph) + 0.25 * breath.band) * env.at(t, hold) * n.velocity;
            out.add(at + i, s * pan.l, s * pan.r);
        }
    }
}

// Three sines at 1, 3.93 and 9.2 times the pitch; the upper two die within moments and give the
// knock of the mallet. The pitch is constant, so hz * t serves as the phase; a gliding pitch would
// need an accumulated one. Each note lasts 0.9 s whatever its written length.
void renderMarimba(Stereo& out, const std::vector<Note>& notes) {
    for (const Note& n : notes) {
        const double hz = midiHz(n.midi);
        const auto len = static_cast<std::int64_t>(0.9 * kRate);
        const std::int64_t at = stepFrame(n.step);
        const Pan pan(0.4);
        Decay d1(0.22), d2(0.03), d3(0.008);
        for (std::int64_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double a = std::min(1.0, t / 0.0015);
            const double s = sine(hz * t) * d1.next() + 0.35 * sine(hz * 3.93 * t) * d2.next() +
                             0.12 * sine(hz * 9.2 * t) * d3.next();
            const double v = s * a * n.velocity;
            out.add(at + i, v * pan.l, v * pan.r);
        }
    }
}

void kick(Stereo& out, std::int64_t at, double vel) {
    const auto len = static_cast<std::int64_t>(0.4 * kRate);
    double ph = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The drop in pitch gives the punch: 158 Hz at the hit, about 88 Hz after 28 ms, then
        // close to 48 Hz.
        const double hz = 48.0 + 110.0 * std::exp(-t / 0.028);
        ph = wrapPhase(ph + hz / kRate);
        const double a = std::min(1.0, t / 0.001);
        const double s = softClip(1.4 * sine(ph)) * std::exp(-t / 0.16) * a * vel;
        out.add(at + i, s, s);
    }
}

// Band-passed noise over a short 195 Hz tone that fades about twice as fast. Every sample takes
// one draw from `rng`, so adding, removing or moving a hit changes the noise of all later hits
// sharing that generator.
void snare(Stereo& out, std::int64_t at, double vel, Rng& rng) {
    const auto len = static_cast<std::int64_t>(0.35 * kRate);
    Svf f;
    f.set(1900.0, 0.9);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        f.process(rng.bipolar());
        const double noise = f.band * std::exp(-t / 0.09);
        const double tone = sine(195.0 * t) * std::exp(-t / 0.04);
        const double a = std::min(1.0, t / 0.0008);
        const double s = (0.9 * noise + 0.5 * tone) * a * vel;
        out.add(at + i, s, s);
    }
}

void hat(Stereo& out, std::int64_t at, double vel, bool open, double pan, Rng& rng) {
    const double decay = open ? 0.11 : 0.018;
    // Seven time constants bring the level below 0.1% before the cut, so the end does not click:
    // about 0.13 s closed and 0.77 s open. A closed hat does not silence an open one still
    // ringing.
    const auto len = static_cast<std::int64_t>(decay * 7.0 * kRate);
    Svf f;
    f.set(8500.0, 0.7);
    const Pan p(pan);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        f.process(rng.bipolar());
        const double s = f.high * std::exp(-t / decay) * vel;
        out.add(at + i, s * p.l, s * p.r);
    }
}

void shaker(Stereo& out, std::int64_t at, double vel, double pan, Rng& rng) {
    const auto len = static_cast<std::int64_t>(0.09 * kRate);
    Svf f;
    f.set(6000.0, 1.2);
    const Pan p(pan);
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        f.process(rng.bipolar());
        // A quick swell then a fade: the beads land a moment after the shake.
        const double e = std::min(1.0, t / 0.008) * std::exp(-t / 0.025);
        const double s = f.band * e * vel;
        out.add(at + i, s * p.l, s * p.r);
    }
}

void bongo(Stereo& out, std::int64_t at, double hz, double vel, double pan) {
    const auto len = static_cast<std::int64_t>(0.25 * kRate);
    const Pan p(pan);
    double ph = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The skin starts 15% sharp and settles fast: 200 Hz begins at 230 Hz and is near 211 Hz
        // after 10 ms.
        const double f = hz * (1.0 + 0.15 * std::exp(-t / 0.01));
        ph = wrapPhase(ph + f / kRate);
        const double a = std::min(1.0, t / 0.001);
        const double s = sine(ph) * std::exp(-t / 0.06) * a * vel;
        out.add(at + i, s * p.l, s * p.r);
    }
}

// `seconds` scales both glide and fade. The pitch reaches 2.2 times hz at `seconds` and 2.92 times
// at the end, 1.6 times as long, where the level is down to about 3%. A length of 0 renders
// nothing, since the loop never runs.
void bubble(Stereo& out, std::int64_t at, double hz, double vel, double pan, double seconds) {
    const auto len = static_cast<std::int64_t>(seconds * 1.6 * kRate);
    const Pan p(pan);
    double ph = 0;
    for (std::int64_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = hz * (1.0 + 1.2 * (t / seconds));
        ph = wrapPhase(ph + f / kRate);
        const double a = std::min(1.0, t / 0.002);
        const double e = a * std::exp(-t / (seconds * 0.45));
        const double s = sine(ph) * e * vel;
        out.add(at + i, s * p.l, s * p.r);
    }
}

} // namespace soundgen
