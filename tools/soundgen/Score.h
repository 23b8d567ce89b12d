// The written music: tempo, the sixteen-bar chord sequence in F major, the
// lead melody, and the helpers that turn them into note lists (voicings,
// arpeggio patterns, bass lines).
//
// Time is counted in sixteenth-note steps. At 112.5 beats per minute a step is
// exactly 6400 samples at 48 kHz, so the loop is a whole number of samples and
// every note starts on a sample.
#pragma once
#include <string>
#include <vector>

namespace soundgen {

constexpr int kStepFrames = 6400; // one sixteenth at 112.5 bpm, 48 kHz
constexpr int kStepsPerBar = 16;
constexpr int kBars = 16;
constexpr int kLoopSteps = kStepsPerBar * kBars;
constexpr int kLoopFrames = kLoopSteps * kStepFrames; // 1,638,400 frames = 34.13 s
constexpr double kBpm = 112.5;

struct Chord {
    int root;                   // MIDI note of the bass root (E2..Eb3)
    std::vector<int> intervals; // chord tones above the root, in semitones
    std::string name;
};

struct Note {
    double step;   // start, in sixteenths from the top of the loop
    double length; // in sixteenths
    int midi;
    double velocity; // 0..1
};

// One chord per bar.
const std::vector<Chord>& chords();
const Chord& chordAtStep(double step);

// Parses "A4/2 C5/2 r/4 ..." (note or rest / length in sixteenths) bar by bar.
std::vector<Note> parseLine(const std::vector<std::string>& bars, double velocity);
int noteNumber(const std::string& name); // "Bb5" -> 82; throws on junk

// The tunes.
std::vector<Note> leadMelody();
std::vector<Note> leadVariation(); // the tune again, higher and busier, for later in a round
std::vector<Note> harmonyLine();   // chord tones a third or so under the variation
std::vector<Note> counterMelody(); // a low answering line between the lead's phrases

// Accompaniment built from the chords.
std::vector<Note> padChords();
std::vector<Note> titleArpeggio();  // eighths, mid register
std::vector<Note> brightArpeggio(); // sixteenths, two octaves up and down
std::vector<Note> bassLine();

// Chord tones of `c` moved into [low, high), sorted.
std::vector<int> voicing(const Chord& c, int low, int high);

} // namespace soundgen
