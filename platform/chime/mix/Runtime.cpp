// Runtime: folds a checked ProjectData into the mixer's flat form.
#include "platform/chime/mix/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "platform/chime/mix/Streamer.h"
#include "platform/chime/project/FileAccess.h"

namespace chime::detail {

// Turns a loaded project into flat events and layers for the mixer. The project data and file
// bytes are moved into the runtime first, because layers and curves then point into them rather
// than copy. Each layer takes its sound from decoded project data, a span of the file in memory,
// or a descriptor read while playing. The runtime owns that descriptor and closes it when
// destroyed.
ProjectRuntime::~ProjectRuntime() { closeFile(fd); }

std::unique_ptr<ProjectRuntime> buildRuntime(ProjectData&& data, int mixRate, FileBytes&& file,
                                             const std::vector<SampleSpan>* spans, int streamFd) {
    auto rt = std::make_unique<ProjectRuntime>();
    rt->data = std::move(data);
    rt->file = std::move(file);
    rt->fd = streamFd;
    std::size_t layerNumber = 0;
    rt->events.reserve(rt->data.events.size());
    for (const ProjectEvent& pe : rt->data.events) {
        // Allocated separately so its address stays fixed: stream rings keep pointers to its
        // layers.
        auto e = std::make_unique<RtEvent>();
        e->path = pe.path;
        e->looping = pe.looping;
        e->parameterCount = int(pe.parameters.size());
        // The arrays are fixed, so the count must already be within kMaxParameters; nothing checks
        // it here.
        for (int i = 0; i < e->parameterCount; ++i) {
            e->names[i] = pe.parameters[i].name;
            e->minimum[i] = pe.parameters[i].minimum;
            e->maximum[i] = pe.parameters[i].maximum;
            e->initial[i] = pe.parameters[i].initial;
        }
        e->maxInstances = int(pe.playLimits.maxInstances);
        e->stealOldest = pe.playLimits.atLimit == LimitBehaviour::StealOldest;
        // Multiplies in 64 bits before dividing: 50 ms at 48000 Hz gives 2400 frames; fractions
        // are dropped.
        e->minIntervalFrames = std::uint64_t(pe.playLimits.minIntervalMs) * std::uint64_t(mixRate) / 1000u;
        e->layerCount = int(pe.layers.size());
        for (int i = 0; i < e->layerCount; ++i) {
            const ProjectLayer& pl = pe.layers[i];
            RtLayer& l = e->layers[i];
            const bool adpcm = pl.encoding == SampleEncoding::ImaAdpcm;
            l.samples = adpcm ? nullptr : pl.samples.data();
            l.blocks = adpcm ? pl.blocks.data() : nullptr;
            std::size_t bytes = adpcm ? pl.blocks.size() : pl.samples.size() * 2;
            if (spans && streamFd >= 0 && pl.samples.empty() && pl.blocks.empty()) {
                const SampleSpan& span = (*spans)[layerNumber];
                const std::uint32_t spanBytes = streamSpanBytes(adpcm, pl.channels);
                // The span count rounds up: 5000 bytes of mono PCM in 2048-byte spans make 3, the
                // last one short.
                l.stream = RtStream{streamFd, span.offset, std::uint32_t(span.bytes), adpcm,
                                    std::uint32_t((span.bytes + spanBytes - 1) / spanBytes)};
                bytes = span.bytes;
                e->streamed = true;
            } else if (spans && rt->file.data()) {
                const SampleSpan& span = (*spans)[layerNumber];
                // The loader checked the span against the file; PCM offsets are even.
                if (adpcm)
                    l.blocks = rt->file.data() + span.offset;
                else
                    l.samples = rt->file.words() + span.offset / 2;
                bytes = span.bytes;
            }
            // Counts layers across all events, even those without a span in use, to stay aligned
            // with `spans`.
            ++layerNumber;
            l.channels = pl.channels;
            // ADPCM pads its last block, so its byte size can't give the exact frame count.
            l.frames = adpcm ? pl.frames : std::uint32_t(bytes / 2 / std::size_t(pl.channels));
            // A 24000 Hz layer mixed at 48000 Hz steps 0.5 frames, stored as 2147483648.
            l.step = std::uint64_t(std::llround(double(pl.sampleRate) / double(mixRate) * 4294967296.0));
            // A zero step would never advance through the layer.
            if (l.step == 0) l.step = 1;
            l.gain = pe.volume * pl.gain;
            l.curveCount = int(pl.curves.size());
            for (int c = 0; c < l.curveCount; ++c) {
                l.curves[c].parameter = pl.curves[c].parameter;
                l.curves[c].count = int(pl.curves[c].points.size());
                l.curves[c].points = pl.curves[c].points.data();
            }
        }
        rt->events.push_back(std::move(e));
    }
    return rt;
}

} // namespace chime::detail
