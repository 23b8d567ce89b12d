// The images the generator makes: each is a painted canvas with the file
// name, bit depth and highest opacity it is written with.
#pragma once
#include <string>
#include <vector>

#include "tools/artgen/Canvas.h"

namespace artgen {

struct Artwork {
    std::string file;  // path below the output folder
    int bits;          // 8 or 16 per channel
    double alphaLimit; // highest opacity in the file
    Canvas canvas;
};

// Background tiles and the spiked ball (Patterns.cpp).
Artwork makeDiamonds();
Artwork makeStripes();
Artwork makeSpikeBall();
Artwork makeArrow();

// Hand-lettered words (Titles.cpp).
Artwork makeTitleVornak();
Artwork makeTitleQuembrite();
Artwork makeHeadingScore();
Artwork makeHeadingCredits();

// Application icons, square, of the given size (Icons.cpp).
Artwork makeIcon(int size);

// Every image, in the order they are written.
std::vector<Artwork> makeAll();

} // namespace artgen
