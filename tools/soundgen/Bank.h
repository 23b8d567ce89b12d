// The game's sound content as plain data: the music event with its three
// parameters and its layers (each a seamless loop with gain curves over the
// parameters), and the seven one-shot effects. buildBank() synthesises all of
// it; mixMusic() is a reference mix of the layers at given parameter values,
// used to set the levels and to listen to previews.
#pragma once
#include <string>
#include <vector>

#include "platform/chime/project/ProjectData.h"
#include "tools/soundgen/Synth.h"

namespace soundgen {

struct CurvePoint {
    float value; // parameter value
    float gain;  // linear gain at that value
};

// Piecewise-linear gain over one parameter, flat beyond the first and last points.
struct GainCurve {
    std::string parameter;
    std::vector<CurvePoint> points;
    double at(double value) const;
};

struct MusicParameter {
    std::string name;
    float minimum, maximum;
};

struct MusicLayer {
    std::string name;
    Stereo audio;                  // one loop, kLoopFrames long
    std::vector<GainCurve> curves; // the layer's gain is the product of these
    double gainAt(double start, double density, double time, const std::vector<MusicParameter>& params) const;
};

struct MusicEvent {
    std::string path;
    std::vector<MusicParameter> parameters; // "Start", "Density", "Time"
    std::vector<MusicLayer> layers;
    std::size_t loopFrames = 0;
};

struct OneShot {
    std::string path;
    Stereo audio;
    chime::PlayLimits limits{}; // against effects asked for on frame after frame
};

// The master level: every event of the project plays this much under the
// levels the generator sets (its volume in the project), so that a dense
// round keeps 3 to 4 dB of room under the engine's limiter, which is then
// idle in play and only catches accidents.
constexpr double kMasterDb = -3.5;

struct Bank {
    MusicEvent music;
    std::vector<OneShot> oneShots;
};

Bank buildBank();

// The layers summed with their gains at these parameter values (clamped to the
// parameters' ranges, as the engine does).
Stereo mixMusic(const MusicEvent& music, double start, double density, double time);

} // namespace soundgen
