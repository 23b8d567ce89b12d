#include "platform/kiln/core/Ticks.h"

#include <ctime>

namespace kiln {
namespace {
std::optional<std::uint32_t>& overrideValue() {
    static std::optional<std::uint32_t> value;
    return value;
}
} // namespace

std::uint32_t getTickCount() {
    if (overrideValue()) return *overrideValue();
    timespec ts{};
    // CLOCK_BOOTTIME counts from boot, suspend included: "time since the
    // system started".
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void setTickCountOverride(std::optional<std::uint32_t> value) { overrideValue() = value; }

} // namespace kiln
