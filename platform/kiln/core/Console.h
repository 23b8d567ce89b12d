// Console: the kit's console stream, the game's debug output.
// On Linux it is standard error. On Windows every line goes to standard error
// and to the system's debug output (OutputDebugStringA), where a debugger or
// a debug-output viewer reads it: a program started from Explorer has no
// standard error to look at.
#pragma once
#include <ostream>

namespace kiln {

std::ostream& console();

} // namespace kiln
