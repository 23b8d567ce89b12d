// Console, on Linux and in the browser: standard error itself.
#include "platform/kiln/core/Console.h"

#include <iostream>

namespace kiln {

std::ostream& console() { return std::cerr; }

} // namespace kiln
