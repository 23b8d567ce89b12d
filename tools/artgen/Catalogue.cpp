// The list of everything the generator paints, in the order it is written.
#include "tools/artgen/Artwork.h"

namespace artgen {

std::vector<Artwork> makeAll() {
    std::vector<Artwork> all;
    all.push_back(makeDiamonds());
    all.push_back(makeSpikeBall());
    all.push_back(makeStripes());
    all.push_back(makeTitleVornak());
    all.push_back(makeTitleQuembrite());
    all.push_back(makeArrow());
    all.push_back(makeHeadingScore());
    all.push_back(makeHeadingCredits());
    for (int size : {16, 32, 48, 256}) all.push_back(makeIcon(size));
    return all;
}

} // namespace artgen
