// Runtime: a loaded sound project in the form the mixer reads — flat, fixed
// arrays with the gains folded together and the resampling step worked out
// for the mixing rate. Built once on the game thread at load, never changed
// afterwards and kept until the event system is released, so the mixer reads
// it without any synchronisation beyond the command that names an event.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/chime/project/ProjectData.h"
#include "platform/chime/project/ProjectLoader.h"

namespace chime::detail {

constexpr int kMaxParameters = int(limits::kMaxParametersPerEvent);
constexpr int kMaxLayers = int(limits::kMaxLayersPerEvent);
constexpr int kMaxCurves = int(limits::kMaxCurvesPerLayer);

struct RtCurve {
    int parameter = 0;
    int count = 0;
    const CurvePoint* points = nullptr;
};

// How a streamed layer's data are coded.
enum class StreamCoding : std::uint8_t { Pcm, Adpcm, Vorbis };

// Whether a streamed layer's data are there to be played: a project loaded
// with late bytes (LateBytes.h) holds a layer back until they are in and
// checked; one that failed the checks plays as silence.
enum class StreamArrival : std::uint8_t { Here, Late, Refused };

// A layer played through the streamer's rings (Streamer): one read from the
// project file, or an Ogg Vorbis one of a project held in memory, which must
// be decoded ahead of the mixer all the same.
struct RtStream {
    int fd = -1;                          // the project's open file, or
    const std::uint8_t* memory = nullptr; // the stream's bytes in memory; neither: not streamed
    std::uint64_t offset = 0;             // of the layer's data in the file
    std::uint32_t bytes = 0;
    StreamCoding coding = StreamCoding::Pcm;
    std::uint32_t spanCount = 0;
    const std::uint32_t* spanSums = nullptr;     // Pcm, Adpcm: each span's checksum, as loaded
    const vorbis::StreamIndex* vorbis = nullptr; // Vorbis: its pages
    std::uint32_t lead = 0;                      // Vorbis: the stream's frames before the layer's first
    // Here, unless its bytes come late: then the streamer (under its lock)
    // makes no span of it while Late, and only silent ones once Refused.
    StreamArrival arrival = StreamArrival::Here;
    bool streamed() const { return fd >= 0 || memory != nullptr; }
};

struct RtLayer {
    RtStream stream;
    const std::int16_t* samples = nullptr; // 16-bit PCM layers
    const std::uint8_t* blocks = nullptr;  // ADPCM layers: adpcm::blockCount(frames) blocks
    std::uint32_t frames = 0;
    int channels = 1;
    std::uint64_t step = 1ull << 32; // source frames per output frame, 32.32 fixed point
    float gain = 1.0f;               // event volume * layer gain
    int curveCount = 0;
    RtCurve curves[kMaxCurves];
};

struct RtEvent {
    std::string path;
    bool looping = false;
    int parameterCount = 0;
    std::string names[kMaxParameters];
    float minimum[kMaxParameters] = {};
    float maximum[kMaxParameters] = {};
    float initial[kMaxParameters] = {};
    int layerCount = 0;
    RtLayer layers[kMaxLayers];
    bool streamed = false; // a layer is played from the file
    // The event's own limits, read by the game thread only (Engine::admit).
    int maxInstances = 0; // 0: none
    bool stealOldest = false;
    std::uint64_t minIntervalFrames = 0; // at the mixing rate
};

// Reads a curve at a value already clamped to its parameter's range.
inline float evaluateCurve(const RtCurve& c, float x) {
    if (x <= c.points[0].value) return c.points[0].gain;
    for (int i = 1; i < c.count; ++i) {
        const CurvePoint& b = c.points[i];
        if (x < b.value) {
            const CurvePoint& a = c.points[i - 1];
            const float t = (x - a.value) / (b.value - a.value);
            return a.gain + (b.gain - a.gain) * t;
        }
    }
    return c.points[c.count - 1].gain;
}

// A layer's gain for an instance's parameter values: layer gain times each
// curve read at its parameter clamped to the parameter's range.
inline float layerGain(const RtEvent& e, const RtLayer& l, const float* values) {
    float g = l.gain;
    for (int i = 0; i < l.curveCount; ++i) {
        const RtCurve& c = l.curves[i];
        float x = values[c.parameter];
        if (x < e.minimum[c.parameter]) x = e.minimum[c.parameter];
        if (x > e.maximum[c.parameter]) x = e.maximum[c.parameter];
        g *= evaluateCurve(c, x);
    }
    return g;
}

// A streamed layer of a project loaded with late bytes, still to be checked:
// indexes into ProjectRuntime's data.events, its layers, and places.
struct LateLayer {
    std::size_t event = 0;
    std::size_t layer = 0;
    std::size_t place = 0;
};

struct ProjectRuntime {
    ProjectRuntime() = default;
    ~ProjectRuntime();
    ProjectRuntime(const ProjectRuntime&) = delete;
    ProjectRuntime& operator=(const ProjectRuntime&) = delete;
    ProjectData data;               // owns the points (and the samples, when copied)
    FileBytes file;                 // owns the samples when they are played in place
    int fd = -1;                    // the open file the streamed layers are read from
    std::vector<SampleSpan> places; // the layers' places in the file, their checksums and indexes
    std::vector<std::unique_ptr<vorbis::StreamIndex>> indexes; // of the Ogg streams held in `data`
    std::vector<std::unique_ptr<RtEvent>> events;
    std::vector<LateLayer> late; // its layers whose bytes come late, in file order; the checked ones go
};

// Builds the runtime form for mixing at `mixRate` Hz; takes the data over.
// With `spans` the layers' samples lie in `file` (readProjectInPlace), or,
// with `streamFd` (readProjectStreaming, whose descriptor it takes over),
// those of the layers that hold none are played from that file; a layer
// whose place is late waits for its bytes (`late`). A looping Ogg Vorbis
// layer held in `data` is streamed from there.
std::unique_ptr<ProjectRuntime> buildRuntime(ProjectData&& data, int mixRate, FileBytes&& file = {},
                                             std::vector<SampleSpan>&& spans = {}, int streamFd = -1);

} // namespace chime::detail
