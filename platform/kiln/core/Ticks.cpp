#include "platform/kiln/core/Ticks.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <ctime>
#endif

namespace kiln {
namespace {
std::optional<std::uint32_t>& overrideValue() {
    static std::optional<std::uint32_t> value;
    return value;
}
} // namespace

std::uint32_t getTickCount() {
    if (overrideValue()) return *overrideValue();
#ifdef _WIN32
    // Windows keeps this very count: milliseconds since the system started,
    // wrapping after 49.7 days.
    return GetTickCount();
#else
    timespec ts{};
    // CLOCK_BOOTTIME counts from boot, suspend included: "time since the
    // system started".
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
#endif
}

void setTickCountOverride(std::optional<std::uint32_t> value) { overrideValue() = value; }

} // namespace kiln
