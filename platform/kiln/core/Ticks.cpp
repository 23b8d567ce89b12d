// Ticks: the override that tests and tools fix; the system's own count is
// read per platform (TicksPosix.cpp, TicksWindows.cpp).
#include "platform/kiln/core/Ticks.h"

namespace kiln {
namespace {
std::optional<std::uint32_t>& overrideValue() {
    static std::optional<std::uint32_t> value;
    return value;
}
} // namespace

std::uint32_t getTickCount() {
    if (overrideValue()) return *overrideValue();
    return detail::systemTickCount();
}

void setTickCountOverride(std::optional<std::uint32_t> value) { overrideValue() = value; }

} // namespace kiln
