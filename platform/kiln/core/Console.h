// Console: the kit's console stream, the game's debug output.
// On this platform it is standard error.
#pragma once
#include <ostream>

namespace kiln {

std::ostream& console();

} // namespace kiln
