// The loudness meter: ITU-R BS.1770 / EBU R128 as libebur128 measures it,
// for stereo at 48 kHz (K-weighted power summed over left and right, in
// LUFS = -0.691 + 10 log10(power)).
//
//   momentary   400 ms windows, one every 100 ms
//   integrated  the same blocks gated: first at -70 LUFS, then 10 LU under
//               the mean of what is left
//   range       the loudness range (LRA) of the 3 s short-term loudness, in LU
//   true peak   the largest magnitude of the signal upsampled four times, linear
//
// A signal shorter than one 400 ms window reads over its own length. The
// generator sets its levels with it and the content tests check them.
// A -20 dBFS 997 Hz sine in both channels reads -20.0 LUFS.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace soundgen::loudness {

constexpr int kRate = 48000;
constexpr std::size_t kBlockFrames = kRate * 4 / 10; // 400 ms
constexpr std::size_t kHopFrames = kRate / 10;       // 100 ms

double toLufs(double power); // -inf for silence
double toPower(double lufs);

// The momentary loudness of every block, in LUFS.
std::vector<double> momentary(std::span<const float> left, std::span<const float> right);
double momentaryMax(std::span<const float> left, std::span<const float> right);

// Gated integrated loudness, in LUFS (-inf when every block is under -70 LUFS).
double integrated(std::span<const float> left, std::span<const float> right);

// Loudness range, in LU (0 for a signal too short or too steady to have one).
double range(std::span<const float> left, std::span<const float> right);

// True peak of one channel, linear (1.0 = 0 dBTP).
double truePeak(std::span<const float> x);

} // namespace soundgen::loudness
