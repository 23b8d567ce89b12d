// ProjectRules: validateProject, the format's rules checked on a ProjectData
// (the writer runs it before writing; the loader checks the same on bytes).
#include <cmath>
#include <set>
#include <string>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/ProjectData.h"

namespace chime {

namespace {

// Length is tested before content, so an empty string fails at once. Characters from space (0x20)
// to tilde (0x7E) pass; a byte of 0x80 or above fails whether char is signed (it is negative,
// below 0x20) or unsigned (above 0x7E).
bool validString(const std::string& s) {
    if (s.empty() || s.size() > limits::kMaxStringLength) return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool validGain(float g) { return std::isfinite(g) && g >= 0.0f && g <= limits::kMaxGain; }

// `curve.parameter` is an index into the owning event's parameters, so with a `parameterCount` of
// 0 no curve can pass.
bool validCurve(const GainCurve& curve, std::size_t parameterCount) {
    if (curve.parameter < 0 || std::size_t(curve.parameter) >= parameterCount) return false;
    if (curve.points.empty() || curve.points.size() > limits::kMaxPointsPerCurve) return false;
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        const CurvePoint& p = curve.points[i];
        if (!std::isfinite(p.value) || !validGain(p.gain)) return false;
        // Values must rise strictly: 0, 0.5, 0.5 fails at the third point. Both values are known
        // to be finite here, the earlier one from its own pass through the loop.
        if (i > 0 && !(p.value > curve.points[i - 1].value)) return false;
    }
    return true;
}

// `looping` is the owning event's flag and matters only to Ogg Vorbis layers, which a non-looping
// event may not have.
bool validLayer(const ProjectLayer& layer, std::size_t parameterCount, bool looping) {
    // Must come before the switch, where the channel count is a divisor: 0 would divide by zero.
    if (layer.channels != 1 && layer.channels != 2) return false;
    if (layer.sampleRate < int(limits::kMinSampleRate) || layer.sampleRate > int(limits::kMaxSampleRate)) return false;
    if (!validGain(layer.gain)) return false;
    if (layer.encoding != SampleEncoding::OggVorbis &&
        (!layer.vorbis.empty() || layer.leadFrames != 0 || layer.tailFrames != 0))
        return false;
    switch (layer.encoding) {
        case SampleEncoding::Pcm16:
            if (!layer.blocks.empty() || layer.frames != 0) return false;
            // Only whole frames are accepted: 7 samples in a stereo layer leave a remainder of 1
            // and fail.
            if (layer.samples.empty() || layer.samples.size() % std::size_t(layer.channels) != 0) return false;
            // The frame count is derived from the samples, since `frames` has to be 0 for this
            // encoding: 96000 stereo samples count as 48000 frames.
            if (layer.samples.size() / std::size_t(layer.channels) > limits::kMaxFramesPerLayer) return false;
            break;
        case SampleEncoding::ImaAdpcm:
            if (!layer.samples.empty()) return false;
            if (layer.frames < 1 || layer.frames > limits::kMaxFramesPerLayer) return false;
            // The exact size has to be settled first, because blocksValid is given a pointer and a
            // frame count but not the buffer's length.
            if (layer.blocks.size() != adpcm::dataBytes(layer.frames, layer.channels)) return false;
            if (!adpcm::blocksValid(layer.blocks.data(), layer.frames, layer.channels)) return false;
            break;
        case SampleEncoding::OggVorbis: {
            if (!looping || !layer.samples.empty() || !layer.blocks.empty()) return false;
            if (layer.frames < 1 || layer.frames > limits::kMaxFramesPerLayer) return false;
            if (layer.leadFrames > vorbis::kMaxEdgeFrames || layer.tailFrames > vorbis::kMaxEdgeFrames) return false;
            if (layer.vorbis.empty() || layer.vorbis.size() > limits::kMaxFileSize) return false;
            const vorbis::Bytes stream{layer.vorbis.data(), -1, 0, std::uint32_t(layer.vorbis.size())};
            // The stream must hold the edges as well as the body: lead 100, frames 48000 and tail
            // 50 make 48150. The first operand is widened so that the sum is done in 64 bits.
            const vorbis::Expected want{layer.channels, layer.sampleRate,
                                        std::uint64_t(layer.leadFrames) + layer.frames + layer.tailFrames};
            vorbis::StreamIndex index;
            vorbis::Problem problem;
            if (!vorbis::check(stream, want, &index, &problem)) return false;
            break;
        }
        // Reached when the enum holds a value outside the three encodings, for instance one cast
        // from an integer.
        default:
            return false;
    }
    if (layer.curves.size() > limits::kMaxCurvesPerLayer) return false;
    for (const GainCurve& c : layer.curves)
        if (!validCurve(c, parameterCount)) return false;
    return true;
}

// A `maxInstances` of 0 passes with Refuse but not with StealOldest; any other `atLimit` value
// fails.
bool validLimits(const PlayLimits& l) {
    if (l.maxInstances > limits::kMaxInstancesPerEvent || l.minIntervalMs > limits::kMaxStartIntervalMs) return false;
    if (l.atLimit == LimitBehaviour::Refuse) return true;
    return l.atLimit == LimitBehaviour::StealOldest && l.maxInstances > 0;
}

} // namespace

// Stops at the first broken rule, and every failure gives the same result code. A project without
// events passes.
Result validateProject(const ProjectData& project) {
    if (project.events.size() > limits::kMaxEvents) return ERR_INVALID_PARAM;
    std::set<std::string> paths;
    for (const ProjectEvent& e : project.events) {
        if (!validString(e.path) || !paths.insert(e.path).second) return ERR_INVALID_PARAM;
        if (!validGain(e.volume)) return ERR_INVALID_PARAM;
        if (e.parameters.size() > limits::kMaxParametersPerEvent) return ERR_INVALID_PARAM;
        if (e.layers.empty() || e.layers.size() > limits::kMaxLayersPerEvent) return ERR_INVALID_PARAM;
        if (!validLimits(e.playLimits)) return ERR_INVALID_PARAM;
        // Made anew for each event, so two events may share a parameter name, while `paths` spans
        // the whole project.
        std::set<std::string> names;
        for (const ProjectParameter& p : e.parameters) {
            if (!validString(p.name) || !names.insert(p.name).second) return ERR_INVALID_PARAM;
            if (!std::isfinite(p.minimum) || !std::isfinite(p.maximum) || !(p.minimum < p.maximum) ||
                !std::isfinite(p.initial))
                return ERR_INVALID_PARAM;
        }
        for (const ProjectLayer& l : e.layers)
            if (!validLayer(l, e.parameters.size(), e.looping)) return ERR_INVALID_PARAM;
    }
    return OK;
}

} // namespace chime
