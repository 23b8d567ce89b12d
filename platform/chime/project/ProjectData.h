// ProjectData: a sound project in memory — its events, the music's
// parameters, the layers with their samples and gain curves. The writer turns
// it into the bytes of a project file, the loader turns those bytes back into
// it; docs/sound-project-format.md describes the bytes and every rule the
// loader checks (validateProject checks the same rules on the structs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/chime/Result.h"

namespace chime {

// Limits of the format; a file beyond any of them is rejected.
namespace limits {
constexpr std::uint32_t kMaxEvents = 4096;
constexpr std::uint32_t kMaxParametersPerEvent = 16;
constexpr std::uint32_t kMaxLayersPerEvent = 16;
constexpr std::uint32_t kMaxCurvesPerLayer = 16;
constexpr std::uint32_t kMaxPointsPerCurve = 64;
constexpr std::uint32_t kMaxStringLength = 255;             // bytes, without the terminator
constexpr std::uint32_t kMaxFramesPerLayer = 48000u * 600u; // ten minutes at 48 kHz
constexpr std::uint32_t kMinSampleRate = 8000;
constexpr std::uint32_t kMaxSampleRate = 192000;
constexpr float kMaxGain = 16.0f; // volumes, layer gains, curve gains
constexpr std::uint64_t kMaxFileSize = 512ull * 1024 * 1024;
constexpr std::uint32_t kMaxInstancesPerEvent = 1024; // the engine's whole instance pool
constexpr std::uint32_t kMaxStartIntervalMs = 60000;
} // namespace limits

// One point of a gain curve: at parameter value `value` the gain is `gain`.
struct CurvePoint {
    float value = 0.0f;
    float gain = 1.0f;
    bool operator==(const CurvePoint&) const = default;
};

// A piecewise-linear gain over one parameter of the event. Points are sorted
// by strictly increasing value; before the first point the gain is the first
// point's, after the last the last one's. The parameter value is clamped to
// the parameter's range before the curve is read.
struct GainCurve {
    int parameter = 0;              // index into the event's parameters
    std::vector<CurvePoint> points; // 1..64
    bool operator==(const GainCurve&) const = default;
};

// How a layer's samples are stored.
enum class SampleEncoding : std::uint32_t {
    Pcm16 = 0,     // signed 16-bit samples, interleaved
    ImaAdpcm = 1,  // 4-bit IMA ADPCM in blocks of 256 frames (platform/chime/project/Adpcm.h)
    OggVorbis = 2, // an Ogg Vorbis stream (platform/chime/project/OggVorbis.h); looping events only
};

// Sample data played by an event: mono or stereo (interleaved L R), at
// `sampleRate`. A looping event's layers loop; a one-shot's play once.
// Heard gain = event volume * layer gain * product of the layer's curves.
// A Pcm16 layer holds its samples and no blocks (frames stays 0); an
// ImaAdpcm layer holds `frames` frames in `blocks` and no samples
// (adpcm::compressLayer turns the one into the other). An OggVorbis layer
// holds a stream in `vorbis` that decodes to leadFrames + frames +
// tailFrames frames, of which the layer plays the `frames` after the lead:
// the lead and the tail let the encoder hear what comes before the loop's
// start and after its end, so its seam is coded as any other moment.
struct ProjectLayer {
    int channels = 1; // 1 or 2
    int sampleRate = 48000;
    float gain = 1.0f;                 // 0..16
    std::vector<std::int16_t> samples; // Pcm16: frames * channels, at least one frame
    std::vector<GainCurve> curves;     // 0..16
    SampleEncoding encoding = SampleEncoding::Pcm16;
    std::uint32_t frames = 0;         // ImaAdpcm, OggVorbis: 1..kMaxFramesPerLayer
    std::vector<std::uint8_t> blocks; // ImaAdpcm: adpcm::dataBytes(frames, channels) bytes
    std::vector<std::uint8_t> vorbis; // OggVorbis: the Ogg stream
    std::uint32_t leadFrames = 0;     // OggVorbis: 0..vorbis::kMaxEdgeFrames
    std::uint32_t tailFrames = 0;     // OggVorbis: 0..vorbis::kMaxEdgeFrames
    bool operator==(const ProjectLayer&) const = default;
};

// The number of frames a layer holds, whatever its encoding.
inline std::uint32_t frameCount(const ProjectLayer& l) {
    if (l.encoding != SampleEncoding::Pcm16) return l.frames;
    return l.channels > 0 ? std::uint32_t(l.samples.size() / std::size_t(l.channels)) : 0;
}

struct ProjectParameter {
    std::string name;     // 1..255 printable ASCII, unique in its event
    float minimum = 0.0f; // finite, minimum < maximum
    float maximum = 1.0f;
    float initial = 0.0f; // finite; the value of a fresh instance
    bool operator==(const ProjectParameter&) const = default;
};

// What an event at its instance limit does when asked for one more.
enum class LimitBehaviour : std::uint32_t {
    Refuse = 0,      // no new instance: the ones playing go on, the new one is not heard
    StealOldest = 1, // the oldest instance fades out and the new one plays
};

// How many instances of an event may live at once and how often it may give
// one: what keeps an effect asked for on every frame from piling up.
struct PlayLimits {
    // Instances alive at once (fetched, playing and not fading out after a
    // stop): 0 for no limit of the event's own, else 1..1024.
    std::uint32_t maxInstances = 0;
    LimitBehaviour atLimit = LimitBehaviour::Refuse; // StealOldest needs a maxInstances
    // No new instance sooner than this after the event last gave one: 0..60000 ms.
    std::uint32_t minIntervalMs = 0;
    bool operator==(const PlayLimits&) const = default;
};

struct ProjectEvent {
    std::string path;                         // "Gemmolia/OneShot/Vanish": 1..255 printable ASCII, unique
    bool looping = false;                     // true: music (layers loop until stopped)
    float volume = 1.0f;                      // 0..16
    std::vector<ProjectParameter> parameters; // 0..16
    std::vector<ProjectLayer> layers;         // 1..16
    PlayLimits playLimits;
    bool operator==(const ProjectEvent&) const = default;
};

struct ProjectData {
    std::vector<ProjectEvent> events; // 0..4096
    bool operator==(const ProjectData&) const = default;
};

// OK if the project keeps every rule of the format, else ERR_INVALID_PARAM.
[[nodiscard]] Result validateProject(const ProjectData& project);

} // namespace chime
