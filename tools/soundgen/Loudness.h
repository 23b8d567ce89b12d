// A loudness meter after ITU-R BS.1770 (the one EBU R128 builds on), for
// stereo at 48 kHz: K-weighting (a high shelf of about +4 dB above 1.5 kHz
// and a high-pass at about 38 Hz), mean square per channel summed over left
// and right, in LUFS = -0.691 + 10 log10(power).
//
//   momentary   400 ms windows, one every 100 ms
//   integrated  the same blocks gated: first at -70 LUFS, then 10 LU under
//               the mean of what is left
//   true peak   the largest magnitude of the signal upsampled four times
//               (a windowed-sinc interpolator), in linear units
//
// The generator sets its levels with it and the content tests check them.
// A -20 dBFS 997 Hz sine in both channels reads -20.0 LUFS.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace soundgen::loudness {

constexpr int kRate = 48000;
constexpr std::size_t kBlockFrames = kRate * 4 / 10; // 400 ms
constexpr std::size_t kHopFrames = kRate / 10;       // 100 ms

// The two K-weighting stages as biquads at 48 kHz, run on one channel.
class KWeighting {
public:
    double process(double x);

private:
    double s1[2] = {0, 0}, s2[2] = {0, 0}; // transposed direct form II state
};

// The K-weighted channel powers summed, one value a 400 ms block, a block
// every 100 ms (a signal shorter than a block gives one block over what there is).
std::vector<double> blockPowers(std::span<const float> left, std::span<const float> right);

double toLufs(double power); // -inf for silence

// The momentary loudness of every block, in LUFS.
std::vector<double> momentary(std::span<const float> left, std::span<const float> right);
double momentaryMax(std::span<const float> left, std::span<const float> right);

// Gated integrated loudness, in LUFS (-inf when every block is under -70 LUFS).
double integrated(std::span<const float> left, std::span<const float> right);
double integratedFromBlocks(const std::vector<double>& powers);

// True peak of one channel, linear (1.0 = 0 dBTP).
double truePeak(std::span<const float> x);

} // namespace soundgen::loudness
