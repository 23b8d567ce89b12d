// The in-game music (see Music.h).
//
// The title screen hears a soft pad and a gentle bell arpeggio. "Start" brings
// in the bass, the drums and the lead as a round begins and thins the bells.
// "Density" (cells / 10) adds, in turn, shakers and hand drums, a bright
// sixteenth arpeggio, underwater bubbles and a marimba counter-melody.
// "Time" (the first two minutes of a round) opens the pad's filter, hands the
// tune over to a higher, busier variation and lets a flute harmony join it.
#include "tools/soundgen/Music.h"

#include <cmath>
#include <future>

#include "tools/soundgen/Instruments.h"
#include "platform/chime/dsp/LimitBuffer.h"
#include "tools/soundgen/Score.h"

namespace soundgen {

namespace {

// A layer one loop long, or `bars` long for patterns that repeat sooner (the
// engine wraps each layer at its own length, all in step).
Stereo loopBuffer(int bars = kBars) {
    return Stereo(static_cast<std::size_t>(bars) * kStepsPerBar * kStepFrames, true);
}

// Brings a layer to a given RMS level so the balance below reads in dB.
void setRms(Stereo& s, double db) {
    const double r = s.rms();
    if (r > 0) s.scale(dbToGain(db) / r);
}

// Renders the notes in a few groups side by side, each into a buffer of its
// own, and sums the groups in a fixed order: the same result however the
// threads run, in a fraction of the time for the heavier voices.
template <class Render>
Stereo renderInParts(const std::vector<Note>& notes, int parts, Render render) {
    std::vector<std::future<Stereo>> jobs;
    for (int p = 0; p < parts; ++p) {
        std::vector<Note> part;
        for (std::size_t i = static_cast<std::size_t>(p); i < notes.size(); i += static_cast<std::size_t>(parts))
            part.push_back(notes[i]);
        jobs.push_back(std::async(std::launch::async, [part = std::move(part), &render] {
            Stereo s = loopBuffer();
            render(s, part);
            return s;
        }));
    }
    Stereo sum = loopBuffer();
    for (auto& j : jobs) sum.mixFrom(j.get(), 1.0);
    return sum;
}

Stereo padLayer(double cutoff, double air) {
    Stereo s = renderInParts(padChords(), 4,
                             [&](Stereo& out, const std::vector<Note>& part) { renderPad(out, part, cutoff, air); });
    reverb(s, 0.85, 0.45, 0.9);
    return s;
}

Stereo titleArpLayer() {
    Stereo s = renderInParts(titleArpeggio(), 4,
                             [](Stereo& out, const std::vector<Note>& part) { renderBell(out, part, 0.38, 1.0); });
    pingPongDelay(s, 3.0 * kStepSeconds, 0.45, 0.5, 3500.0);
    reverb(s, 0.75, 0.5, 0.6);
    return s;
}

Stereo bassLayer() {
    Stereo s = loopBuffer();
    renderBass(s, bassLine());
    return s;
}

Stereo drumsLayer() {
    Stereo s = loopBuffer();
    Rng rng(0xD2u);
    for (int b = 0; b < kBars; ++b) {
        const double bar = b * kStepsPerBar;
        kick(s, stepFrame(bar + 0), 1.0);
        kick(s, stepFrame(bar + 8), 0.9);
        if (b % 2 == 1) kick(s, stepFrame(bar + 10), 0.6);
        if (b == kBars - 1) kick(s, stepFrame(bar + 14), 0.7);
        snare(s, stepFrame(bar + 4), 0.8, rng);
        snare(s, stepFrame(bar + 12), 0.85, rng);
        if (b % 4 == 3) snare(s, stepFrame(bar + 15), 0.3, rng);
        if (b == kBars - 1) {
            // A short fill into the top of the loop.
            snare(s, stepFrame(bar + 13), 0.35, rng);
            snare(s, stepFrame(bar + 14), 0.5, rng);
        }
        for (int k = 0; k < kStepsPerBar; k += 2) {
            const bool off = (k % 4) == 2;
            const bool open = (k == 14) && (b % 2 == 1);
            hat(s, stepFrame(bar + k), off ? 0.55 : 0.3, open, 0.3, rng);
        }
    }
    reverb(s, 0.5, 0.6, 0.25);
    return s;
}

Stereo leadLayer() {
    Stereo s = loopBuffer();
    renderLead(s, leadMelody());
    pingPongDelay(s, 3.0 * kStepSeconds, 0.35, 0.35, 2500.0);
    reverb(s, 0.7, 0.5, 0.45);
    return s;
}

Stereo leadVariationLayer() {
    Stereo s = loopBuffer();
    renderLead(s, leadVariation());
    pingPongDelay(s, 3.0 * kStepSeconds, 0.35, 0.4, 3000.0);
    reverb(s, 0.7, 0.5, 0.5);
    return s;
}

Stereo harmonyLayer() {
    Stereo s = loopBuffer();
    renderFlute(s, harmonyLine());
    reverb(s, 0.8, 0.5, 0.7);
    return s;
}

Stereo shakerLayer() {
    // One bar of sixteenth shakers with hand drums; it repeats through the loop.
    Stereo s = loopBuffer(1);
    Rng rng(0x5A4Bu);
    static const int bongoSteps[] = {3, 6, 10, 11, 14};
    for (int k = 0; k < kStepsPerBar; ++k) {
        const double vel = (k % 4 == 2) ? 0.9 : (k % 2 ? 0.45 : 0.6);
        shaker(s, stepFrame(k), vel, -0.4, rng);
    }
    for (int k : bongoSteps) {
        const bool high = (k == 6 || k == 14);
        bongo(s, stepFrame(k), high ? 392.0 : 294.0, high ? 0.7 : 0.55, 0.35);
    }
    reverb(s, 0.5, 0.6, 0.3);
    return s;
}

Stereo bubblesLayer() {
    constexpr int kBubbleBars = 4;
    Stereo s = loopBuffer(kBubbleBars);
    Rng rng(0xB0BB1Eu);
    static const int pentatonic[] = {0, 2, 4, 7, 9}; // on F: F G A C D
    for (int step = 0; step < kBubbleBars * kStepsPerBar; ++step) {
        if (rng.uniform() >= 0.38) continue;
        const int degree = pentatonic[rng.below(5)];
        const int octave = rng.below(2);
        const double hz = midiHz(77 + degree + 12 * octave);
        const double vel = 0.5 + 0.5 * rng.uniform();
        const double pan = rng.bipolar() * 0.8;
        const double secs = 0.04 + 0.05 * rng.uniform();
        bubble(s, stepFrame(step), hz, vel, pan, secs);
    }
    pingPongDelay(s, 2.0 * kStepSeconds, 0.3, 0.3, 5000.0);
    reverb(s, 0.8, 0.4, 0.6);
    return s;
}

Stereo brightArpLayer() {
    Stereo s = loopBuffer();
    renderPulsePluck(s, brightArpeggio(), 4200.0);
    pingPongDelay(s, 3.0 * kStepSeconds, 0.4, 0.45, 4000.0);
    reverb(s, 0.6, 0.5, 0.35);
    return s;
}

Stereo counterLayer() {
    Stereo s = loopBuffer();
    renderMarimba(s, counterMelody());
    reverb(s, 0.6, 0.5, 0.35);
    return s;
}

// The most a short layer's peaks may stand over its RMS level, in dB.
constexpr double kCrestDb = 12.0;

GainCurve curve(const char* param, std::vector<CurvePoint> pts) { return GainCurve{param, std::move(pts)}; }

} // namespace

MusicEvent composeMusic() {
    MusicEvent m;
    m.path = "Gemmolia/Music/Music_Ingame";
    m.loopFrames = static_cast<std::size_t>(kLoopFrames);
    // Density has no upper bound in the game; the curves are flat from 5 on.
    m.parameters = {{"Start", 0.0f, 1.0f}, {"Density", 0.0f, 5.0f}, {"Time", 0.0f, 1.0f}};

    // Every layer renders on a thread of its own; each depends only on its
    // own seeds, so the result is the same whatever the scheduling.
    struct Plan {
        const char* name;
        Stereo (*render)();
        double rmsDb;
        std::vector<GainCurve> curves;
    };
    const GainCurve inRound = curve("Start", {{0.0f, 0.0f}, {1.0f, 1.0f}});
    std::vector<Plan> plans;
    plans.push_back({"pad",
                     [] { return padLayer(850.0, 0.0); },
                     -19.0,
                     {curve("Time", {{0.0f, 1.0f}, {1.0f, 0.6f}}), curve("Start", {{0.0f, 1.15f}, {1.0f, 1.0f}})}});
    plans.push_back(
        {"pad_open",
         [] { return padLayer(3000.0, 0.22); },
         -24.5,
         {curve("Time", {{0.0f, 0.5f}, {0.15f, 0.5f}, {1.0f, 1.0f}}), curve("Start", {{0.0f, 0.4f}, {1.0f, 1.0f}})}});
    plans.push_back(
        {"bells", titleArpLayer, -20.0, {curve("Start", {{0.0f, 2.1f}, {0.5f, 2.0f}, {0.75f, 1.7f}, {1.0f, 0.8f}})}});
    plans.push_back({"bass", bassLayer, -16.5, {curve("Start", {{0.0f, 0.0f}, {0.2f, 0.4f}, {1.0f, 1.0f}})}});
    plans.push_back({"drums",
                     drumsLayer,
                     -17.5,
                     {curve("Start", {{0.0f, 0.0f}, {0.3f, 0.35f}, {1.0f, 1.0f}}),
                      curve("Density", {{0.1f, 0.8f}, {1.0f, 1.0f}, {4.0f, 1.1f}})}});
    // The tune, and later in the round its variation, which the flute harmony joins.
    const GainCurve leadIn = curve("Start", {{0.0f, 0.0f}, {0.4f, 0.0f}, {1.0f, 1.0f}});
    plans.push_back({"lead",
                     leadLayer,
                     -16.5,
                     {leadIn, curve("Time", {{0.0f, 1.0f}, {0.4f, 1.0f}, {0.55f, 0.75f}, {0.7f, 0.0f}})}});
    plans.push_back({"lead_variation",
                     leadVariationLayer,
                     -16.5,
                     {leadIn, curve("Time", {{0.0f, 0.0f}, {0.4f, 0.0f}, {0.55f, 0.75f}, {0.7f, 1.0f}})}});
    plans.push_back(
        {"harmony", harmonyLayer, -25.0, {curve("Time", {{0.0f, 0.0f}, {0.55f, 0.0f}, {0.9f, 1.0f}}), inRound}});
    plans.push_back(
        {"shaker", shakerLayer, -22.0, {curve("Density", {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.4f, 1.0f}}), inRound}});
    plans.push_back({"arp_bright",
                     brightArpLayer,
                     -22.5,
                     {curve("Density", {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.7f, 1.0f}, {4.0f, 1.4f}}), inRound}});
    plans.push_back(
        {"bubbles", bubblesLayer, -24.0, {curve("Density", {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}}), inRound}});
    plans.push_back(
        {"counter", counterLayer, -21.5, {curve("Density", {{0.0f, 0.0f}, {0.8f, 0.0f}, {1.3f, 1.0f}}), inRound}});

    std::vector<std::future<Stereo>> jobs;
    for (const Plan& p : plans) jobs.push_back(std::async(std::launch::async, p.render));
    for (std::size_t i = 0; i < plans.size(); ++i) {
        Stereo audio = jobs[i].get();
        dcBlock(audio);
        setRms(audio, plans[i].rmsDb);
        // The layers that repeat inside the loop keep their peaks within
        // kCrestDb of their level; the loop-long ones are limited together
        // later, as one bus (see Bank.cpp).
        if (audio.frames() < static_cast<std::size_t>(kLoopFrames))
            chime::dsp::limitBuffer(audio.left.data(), audio.right.data(), audio.frames(), audio.loop, kRate,
                                    {static_cast<float>(dbToGain(plans[i].rmsDb + kCrestDb)), 6, 0.08f});
        m.layers.push_back(MusicLayer{plans[i].name, std::move(audio), std::move(plans[i].curves)});
    }
    return m;
}

} // namespace soundgen
