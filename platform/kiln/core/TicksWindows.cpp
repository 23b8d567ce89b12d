// Ticks, on Windows: the system's own tick count.
#include "platform/kiln/core/Ticks.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kiln::detail {

// Windows keeps this very count: milliseconds since the system started,
// wrapping after 49.7 days.
std::uint32_t systemTickCount() { return GetTickCount(); }

} // namespace kiln::detail
