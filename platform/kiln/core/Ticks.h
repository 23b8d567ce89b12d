// Ticks: the system's millisecond tick count, behind one seam.
//
// getTickCount() is the time since the system started, in milliseconds,
// wrapped to 32 bits. Tests and tools fix it with setTickCountOverride so
// that every reseed of the random generator is reproducible.
#pragma once
#include <cstdint>
#include <optional>

namespace kiln {

std::uint32_t getTickCount();
// Fixes (or, with std::nullopt, releases) the value getTickCount returns.
void setTickCountOverride(std::optional<std::uint32_t> value);

namespace detail {
// The system's own count, without the override: one file a platform
// (TicksPosix.cpp, TicksWindows.cpp).
std::uint32_t systemTickCount();
} // namespace detail

} // namespace kiln
