// Random: the kit's one process-wide random generator.
//
// A standard MT19937 Mersenne Twister, seeded with 310 when the program
// starts. randFloat(a, b) gives a uniform 32-bit float in [a, b):
//   u = (32-bit output) * 2^-32 as a float, drawn again while u >= 1,
//   result = u * (b - a) + a, in float arithmetic.
// Only the game's one thread touches it.
#pragma once
#include <cstdint>
#include <random>

namespace kiln {

class Rand {
public:
    static constexpr std::uint32_t kStartSeed = 310;

    // Reseeds the process-wide generator.
    static void randSeed(std::uint32_t seed);
    // A float in [a, b) from the process-wide generator.
    static float randFloat(float a, float b);
    // A float in [0, 1) from the process-wide generator.
    static float randFloat();
    // The generator itself, for tests that compare against the raw stream.
    static std::mt19937& generator();
};

} // namespace kiln
