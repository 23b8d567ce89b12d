// Brush lettering: words painted as strokes of a round brush along letter
// skeletons, with the pressure of a brush pen (heavy on the way down, light
// on the way up), tapered ends, a hand's wobble, letters that dance a little
// on the baseline, and a second, offset pass for the shadow.
#pragma once
#include <cstdint>
#include <string>

#include "tools/artgen/Canvas.h"

namespace artgen {

struct LetteringStyle {
    std::uint32_t seed = 1;
    double thick = 12.5;                   // brush width on downstrokes (glyph units; caps are 72 high)
    double thin = 3.6;                     // brush width on upstrokes
    double spacing = 13.0;                 // gap between letters
    double slant = 0.12;                   // forward lean (x shift per unit of height)
    double wobble = 0.9;                   // how far the hand strays from the skeleton
    double dance = 1.0;                    // how much letters turn, grow and hop
    double margin = 4.0;                   // pixels kept clear around the word
    double boxTop = 0.0;                   // rows of the canvas the word is fitted into
    double boxBottom = -1.0;               // (-1: down to the bottom)
    double shadowDx = 4.0, shadowDy = 4.0; // shadow offset in pixels
    double shadowOpacity = 0.95;
    double dryBrush = 0.25;  // streaks of a drying brush near stroke ends
    double shine = 0.5;      // a light rim inside the strokes' upper-left edges
    double shineDepth = 3.0; // how far inside the edge the rim lies, in pixels
    Rgb fillTop, fillBottom; // fill colour, top to bottom of the word
    Rgb shadow;              // shadow colour
};

// Paints `text` centred on the canvas, as large as it fits, at full
// opacity; the caller scales the opacity down afterwards. The letters
// known are those of the game's headings and title words.
void paintWord(Canvas& canvas, const std::string& text, const LetteringStyle& style);

} // namespace artgen
