// Ticks, on Linux and in the browser: the boot-time clock in milliseconds.
#include "platform/kiln/core/Ticks.h"

#include <ctime>

namespace kiln::detail {

std::uint32_t systemTickCount() {
    timespec ts{};
    // CLOCK_BOOTTIME counts from boot, suspend included: "time since the
    // system started".
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

} // namespace kiln::detail
