// The written music (see Score.h).
#include "tools/soundgen/Score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace soundgen {

const std::vector<Chord>& chords() {
    static const std::vector<int> maj7 = {0, 4, 7, 11}, min7 = {0, 3, 7, 10}, dom7 = {0, 4, 7, 10},
                                  sus7 = {0, 5, 7, 10};
    // Two eight-bar halves: the first climbs to a dominant, the second wanders
    // through the minor chords and leans on a suspended dominant that falls
    // back into the first bar when the loop comes round.
    static const std::vector<Chord> seq = {
        {41, maj7, "Fmaj7"}, {45, min7, "Am7"}, {46, maj7, "Bbmaj7"}, {48, sus7, "C7sus4"},
        {50, min7, "Dm7"},   {45, min7, "Am7"}, {46, maj7, "Bbmaj7"}, {48, dom7, "C7"},
        {43, min7, "Gm7"},   {45, min7, "Am7"}, {46, maj7, "Bbmaj7"}, {41, maj7, "Fmaj7"},
        {43, min7, "Gm7"},   {50, min7, "Dm7"}, {46, maj7, "Bbmaj7"}, {48, sus7, "C7sus4"},
    };
    return seq;
}

const Chord& chordAtStep(double step) {
    int bar = static_cast<int>(std::floor(step / kStepsPerBar)) % kBars;
    if (bar < 0) bar += kBars;
    return chords()[static_cast<std::size_t>(bar)];
}

int noteNumber(const std::string& name) {
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2) throw std::runtime_error("bad note: " + name);
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') throw std::runtime_error("bad note: " + name);
    int pc = base[letter - 'A'];
    std::size_t i = 1;
    if (name[i] == 'b') {
        --pc;
        ++i;
    } else if (name[i] == '#') {
        ++pc;
        ++i;
    }
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        throw std::runtime_error("bad note: " + name);
    const int octave = std::stoi(name.substr(i));
    return 12 * (octave + 1) + pc;
}

std::vector<Note> parseLine(const std::vector<std::string>& bars, double velocity) {
    std::vector<Note> out;
    for (std::size_t b = 0; b < bars.size(); ++b) {
        std::istringstream in(bars[b]);
        std::string tok;
        double step = static_cast<double>(b) * kStepsPerBar;
        const double barEnd = step + kStepsPerBar;
        while (in >> tok) {
            const auto slash = tok.find('/');
            if (slash == std::string::npos) throw std::runtime_error("bad token: " + tok);
            const double len = std::stod(tok.substr(slash + 1));
            const std::string pitch = tok.substr(0, slash);
            if (pitch != "r") out.push_back({step, len, noteNumber(pitch), velocity});
            step += len;
        }
        if (std::fabs(step - barEnd) > 1e-9)
            throw std::runtime_error("bar " + std::to_string(b + 1) + " does not add up to 16 steps");
    }
    return out;
}

std::vector<Note> leadMelody() {
    // A playful tune that hops around the chord tones, with a held answer
    // every second bar.
    std::vector<Note> notes = parseLine(
        {
            "A4/2 C5/2 F5/3 E5/1 F5/2 A5/4 r/2",
            "G5/2 E5/2 C5/4 r/2 E5/2 G5/2 A5/2",
            "A5/3 F5/1 D5/4 r/2 F5/2 A5/2 Bb5/2",
            "C6/6 Bb5/2 G5/4 F5/2 G5/2",
            "A5/2 F5/2 D5/2 F5/2 A5/3 G5/1 F5/4",
            "E5/2 C5/2 E5/2 G5/2 C6/4 A5/4",
            "Bb5/3 A5/1 F5/2 D5/2 F5/4 r/2 A5/2",
            "G5/4 E5/2 G5/2 Bb5/4 C6/4",
            "D6/4 Bb5/2 G5/2 F5/4 G5/2 Bb5/2",
            "C6/4 A5/2 E5/2 G5/6 r/2",
            "F5/2 A5/2 D6/4 C6/2 A5/2 F5/4",
            "E5/2 F5/2 A5/2 C6/2 E6/6 r/2",
            "D6/3 C6/1 Bb5/2 G5/2 F5/2 G5/2 Bb5/4",
            "A5/3 G5/1 F5/2 D5/2 F5/4 A5/4",
            "F5/2 D5/2 F5/2 A5/2 Bb5/4 A5/2 F5/2",
            "G5/8 F5/2 G5/2 r/4",
        },
        0.8);
    // Accent the downbeats a little.
    for (auto& n : notes)
        if (std::lround(n.step) % 4 == 0) n.velocity = 0.95;
    return notes;
}

std::vector<Note> leadVariation() {
    // The same sixteen bars sung higher and busier: quicker turns, wider
    // leaps, reaching up to A6 in the last phrase.
    std::vector<Note> notes = parseLine(
        {
            "C6/2 A5/1 C6/1 F6/2 E6/2 C6/2 A5/2 G5/2 A5/2",
            "E6/3 D6/1 C6/2 A5/2 G5/4 E5/2 G5/2",
            "F5/2 A5/2 D6/2 F6/4 E6/2 D6/2 A5/2",
            "G5/4 F5/2 G5/2 Bb5/2 C6/4 r/2",
            "A5/2 C6/2 D6/3 C6/1 A5/2 F5/2 A5/4",
            "G5/2 A5/2 C6/2 E6/2 D6/2 C6/2 A5/4",
            "F6/4 D6/2 Bb5/2 A5/2 F5/2 D5/4",
            "E5/2 G5/2 Bb5/2 C6/2 E6/4 D6/2 C6/2",
            "Bb5/2 D6/2 F6/4 D6/2 Bb5/2 G5/4",
            "A5/2 C6/2 E6/4 G6/4 E6/4",
            "F6/3 D6/1 Bb5/2 A5/2 F5/2 A5/2 D6/4",
            "C6/4 A5/2 F5/2 E5/2 F5/2 A5/4",
            "Bb5/3 A5/1 G5/2 Bb5/2 D6/4 F6/4",
            "E6/2 D6/2 C6/2 A5/2 F5/4 A5/4",
            "D6/2 F6/2 A6/4 G6/2 F6/2 D6/4",
            "C6/6 Bb5/2 G5/4 r/4",
        },
        0.75);
    for (auto& n : notes)
        if (std::lround(n.step) % 4 == 0) n.velocity = 0.9;
    return notes;
}

std::vector<Note> harmonyLine() {
    std::vector<Note> out;
    for (const Note& n : leadVariation()) {
        const Chord& c = chordAtStep(n.step);
        // The highest chord tone three to five semitones under the lead note;
        // failing that, a plain minor third under it.
        int pick = n.midi - 3;
        for (int d = 3; d <= 5; ++d) {
            const int cand = n.midi - d;
            const int rel = ((cand - c.root) % 12 + 12) % 12;
            if (std::find(c.intervals.begin(), c.intervals.end(), rel) != c.intervals.end()) {
                pick = cand;
                break;
            }
        }
        out.push_back({n.step, n.length, pick, n.velocity * 0.85});
    }
    return out;
}

std::vector<int> voicing(const Chord& c, int low, int high) {
    std::vector<int> v;
    for (int iv : c.intervals) {
        int m = c.root + iv;
        while (m < low) m += 12;
        while (m >= high) m -= 12;
        v.push_back(m);
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Note> padChords() {
    std::vector<Note> out;
    for (int b = 0; b < kBars; ++b) {
        const Chord& c = chords()[static_cast<std::size_t>(b)];
        for (int m : voicing(c, 53, 66)) out.push_back({static_cast<double>(b * kStepsPerBar), kStepsPerBar, m, 0.7});
    }
    return out;
}

std::vector<Note> titleArpeggio() {
    // Up through the chord and back, one note per eighth.
    static const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    std::vector<Note> out;
    for (int b = 0; b < kBars; ++b) {
        const Chord& c = chords()[static_cast<std::size_t>(b)];
        std::vector<int> v = voicing(c, 67, 79);
        v.push_back(v.front() + 12);
        for (int k = 0; k < 8; ++k) {
            const double vel = (k % 2 == 0) ? 0.75 : 0.55;
            out.push_back(
                {static_cast<double>(b * kStepsPerBar + k * 2), 2.0, v[static_cast<std::size_t>(order[k])], vel});
        }
    }
    return out;
}

std::vector<Note> brightArpeggio() {
    // Sixteenths over two octaves; the pattern shifts by a note every bar so it
    // doesn't sit on the same figure.
    std::vector<Note> out;
    for (int b = 0; b < kBars; ++b) {
        const Chord& c = chords()[static_cast<std::size_t>(b)];
        std::vector<int> base = voicing(c, 72, 84);
        std::vector<int> v = base;
        for (int m : base) v.push_back(m + 12);
        const int n = static_cast<int>(v.size());
        for (int k = 0; k < kStepsPerBar; ++k) {
            const int cyc = (k + b) % (2 * n - 2);
            const int idx = cyc < n ? cyc : 2 * n - 2 - cyc;
            const double vel = (k % 4 == 0) ? 0.9 : (k % 2 == 0 ? 0.65 : 0.5);
            out.push_back({static_cast<double>(b * kStepsPerBar + k), 1.0, v[static_cast<std::size_t>(idx)], vel});
        }
    }
    return out;
}

std::vector<Note> counterMelody() {
    // Answers in the gaps of the lead: a short figure on the off-beats of the
    // second half of each bar, walking the chord tones in the tenor range.
    static const int steps[6] = {6, 7, 9, 11, 12, 14};
    static const int figureA[6] = {0, 1, 2, 3, 2, 1};
    static const int figureB[6] = {3, 2, 1, 0, 1, 2};
    std::vector<Note> out;
    for (int b = 0; b < kBars; ++b) {
        const Chord& c = chords()[static_cast<std::size_t>(b)];
        const std::vector<int> v = voicing(c, 57, 69);
        const int* fig = (b % 2 == 0) ? figureA : figureB;
        for (int k = 0; k < 6; ++k) {
            out.push_back({static_cast<double>(b * kStepsPerBar + steps[k]), 1.5, v[static_cast<std::size_t>(fig[k])],
                           k == 0 ? 0.9 : 0.7});
        }
    }
    return out;
}

std::vector<Note> bassLine() {
    // A bouncing figure: root, a pickup, the octave, the fifth, back to the root.
    struct Hit {
        int step;
        double len;
        int offset;
        double vel;
    };
    static const Hit bar[] = {
        {0, 3, 0, 1.0},   {3, 1, 0, 0.6},  {6, 2, 12, 0.8},  {8, 2, 0, 0.9},
        {10, 2, 7, 0.75}, {12, 1, 0, 0.7}, {14, 2, 12, 0.8},
    };
    std::vector<Note> out;
    for (int b = 0; b < kBars; ++b) {
        const Chord& c = chords()[static_cast<std::size_t>(b)];
        for (const Hit& h : bar) {
            int offset = h.offset;
            // Suspended bars take the fourth instead of the fifth.
            if (offset == 7 && std::find(c.intervals.begin(), c.intervals.end(), 5) != c.intervals.end()) offset = 5;
            out.push_back({static_cast<double>(b * kStepsPerBar + h.step), h.len, c.root + offset, h.vel});
        }
    }
    return out;
}

} // namespace soundgen
