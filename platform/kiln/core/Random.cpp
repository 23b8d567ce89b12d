#include "platform/kiln/core/Random.h"

namespace kiln {

std::mt19937& Rand::generator() {
    static std::mt19937 gen(kStartSeed);
    return gen;
}

void Rand::randSeed(std::uint32_t seed) { generator().seed(seed); }

float Rand::randFloat() {
    // 2^-32 is a power of two, so the product is exact and the only rounding
    // is the conversion of the 32-bit output to float; outputs near 2^32
    // round up to 1.0f and are drawn again.
    constexpr float kTwoToMinus32 = 1.0f / 4294967296.0f;
    for (;;) {
        const float u = static_cast<float>(generator()()) * kTwoToMinus32;
        if (u < 1.0f) return u;
    }
}

float Rand::randFloat(float a, float b) {
    const float u = randFloat();
    const float span = b - a;
    const float scaled = u * span;
    return scaled + a;
}

} // namespace kiln
