// Previews of the artwork as the game shows it: tinted, scaled and blended
// over black, for looking at while tuning the generator.
#pragma once
#include <string>
#include <vector>

#include "tools/artgen/Artwork.h"

namespace artgen {

void writePreviews(const std::vector<Artwork>& all, const std::string& dir);

} // namespace artgen
