// The instruments of the music: each one renders a list of notes (or single
// drum hits) into a stereo buffer. Loop buffers wrap, so a note that rings past
// the end of the loop continues at its start.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/soundgen/Score.h"
#include "tools/soundgen/Synth.h"

namespace soundgen {

inline std::int64_t stepFrame(double step) { return static_cast<std::int64_t>(std::llround(step * kStepFrames)); }
constexpr double kStepSeconds = static_cast<double>(kStepFrames) / kRate;

// Warm detuned saws through a low-pass; `cutoffHz` sets how open it sounds,
// `air` adds a quiet octave-up sine shimmer.
void renderPad(Stereo& out, const std::vector<Note>& notes, double cutoffHz, double air);

// Soft bell-like pluck (sine with a touch of FM), for the title arpeggio;
// `brightness` (0..1) adds the glassy partials an octave and two octaves up.
void renderBell(Stereo& out, const std::vector<Note>& notes, double decaySeconds, double brightness = 0.0);

// Short filtered pulse pluck, for the bright arpeggio.
void renderPulsePluck(Stereo& out, const std::vector<Note>& notes, double cutoffHz);

// Round bouncy bass: sine body with a filtered saw bite on the attack.
void renderBass(Stereo& out, const std::vector<Note>& notes);

// The lead: a rounded pulse with a gentle vibrato that blooms on held notes.
void renderLead(Stereo& out, const std::vector<Note>& notes);

// A breathy flute-like voice for the harmony line.
void renderFlute(Stereo& out, const std::vector<Note>& notes);

// Wooden mallet (marimba-like) for the counter-melody.
void renderMarimba(Stereo& out, const std::vector<Note>& notes);

// Percussion, one hit at a frame.
void kick(Stereo& out, std::int64_t at, double vel);
void snare(Stereo& out, std::int64_t at, double vel, Rng& rng);
void hat(Stereo& out, std::int64_t at, double vel, bool open, double pan, Rng& rng);
void shaker(Stereo& out, std::int64_t at, double vel, double pan, Rng& rng);
void bongo(Stereo& out, std::int64_t at, double hz, double vel, double pan);
// An underwater "bloop": a sine that glides up as it fades.
void bubble(Stereo& out, std::int64_t at, double hz, double vel, double pan, double seconds = 0.06);

} // namespace soundgen
