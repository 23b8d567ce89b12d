// Runtime: folds a checked ProjectData into the mixer's flat form.
#include "platform/chime/mix/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "platform/chime/mix/Streamer.h"
#include "platform/chime/project/FileAccess.h"

namespace chime::detail {

// Streamed layers hold this descriptor's number without owning it, so reading from the file must
// have ended before the runtime goes.
ProjectRuntime::~ProjectRuntime() { closeFile(fd); }

// Takes over data, file, spans and descriptor, since the events built here point into them. Each
// layer gets one source: the stream file, a Vorbis stream in memory, a place in the loaded file,
// or the project's own samples or blocks.
std::unique_ptr<ProjectRuntime> buildRuntime(ProjectData&& data, int mixRate, FileBytes&& file,
                                             std::vector<SampleSpan>&& spans, int streamFd) {
    auto rt = std::make_unique<ProjectRuntime>();
    // Moved in before any pointer is taken: layers and curves below keep raw pointers into these
    // vectors, which must not be resized afterwards.
    rt->data = std::move(data);
    rt->file = std::move(file);
    rt->fd = streamFd;
    rt->places = std::move(spans);
    const bool placed = !rt->places.empty();
    // Counts layers across all events, because the places form one flat list: after an event with
    // two layers, the next event's first layer is number 2.
    std::size_t layerNumber = 0;
    rt->events.reserve(rt->data.events.size());
    for (std::size_t eventNumber = 0; eventNumber < rt->data.events.size(); ++eventNumber) {
        const ProjectEvent& pe = rt->data.events[eventNumber];
        auto e = std::make_unique<RtEvent>();
        e->path = pe.path;
        e->looping = pe.looping;
        e->parameterCount = int(pe.parameters.size());
        for (int i = 0; i < e->parameterCount; ++i) {
            e->names[i] = pe.parameters[i].name;
            e->minimum[i] = pe.parameters[i].minimum;
            e->maximum[i] = pe.parameters[i].maximum;
            e->initial[i] = pe.parameters[i].initial;
        }
        e->maxInstances = int(pe.playLimits.maxInstances);
        e->stealOldest = pe.playLimits.atLimit == LimitBehaviour::StealOldest;
        // Widened before multiplying and rounded down: 50 ms at 48000 Hz gives 2400 frames, 1 ms
        // at 44100 Hz gives 44.
        e->minIntervalFrames = std::uint64_t(pe.playLimits.minIntervalMs) * std::uint64_t(mixRate) / 1000u;
        e->layerCount = int(pe.layers.size());
        for (int i = 0; i < e->layerCount; ++i) {
            const ProjectLayer& pl = pe.layers[i];
            RtLayer& l = e->layers[i];
            const bool adpcm = pl.encoding == SampleEncoding::ImaAdpcm;
            const bool vorbisStream = pl.encoding == SampleEncoding::OggVorbis;
            // The mixer tests for a stream first, then for non-null blocks, and otherwise reads
            // samples, so an ADPCM layer must have its blocks set.
            l.samples = adpcm || vorbisStream ? nullptr : pl.samples.data();
            l.blocks = adpcm ? pl.blocks.data() : nullptr;
            std::size_t bytes = adpcm ? pl.blocks.size() : pl.samples.size() * 2;
            const StreamCoding coding = vorbisStream ? StreamCoding::Vorbis
                                        : adpcm      ? StreamCoding::Adpcm
                                                     : StreamCoding::Pcm;
            // Rounded up, so a layer one frame longer than a full span counts two.
            const std::uint32_t spanCount = std::uint32_t(
                (std::uint64_t(pl.frames) + streamSpanFrames(pl.channels) - 1) / streamSpanFrames(pl.channels));
            // A layer with all three containers empty has its audio left in the file.
            if (placed && streamFd >= 0 && pl.samples.empty() && pl.blocks.empty() && pl.vorbis.empty()) {
                const SampleSpan& span = rt->places[layerNumber];
                // The checksums and Vorbis index are borrowed from the places list, which
                // therefore stays unchanged while the runtime lives.
                l.stream = RtStream{streamFd,
                                    nullptr,
                                    span.offset,
                                    std::uint32_t(span.bytes),
                                    coding,
                                    0,
                                    vorbisStream ? nullptr : span.spanSums.data(),
                                    vorbisStream ? &span.vorbis : nullptr,
                                    pl.leadFrames};
                if (!vorbisStream) {
                    // PCM and ADPCM spans have a fixed byte size, so the byte length gives their
                    // count; Vorbis takes it from the frames.
                    const std::uint32_t spanBytes = streamSpanBytes(adpcm, pl.channels);
                    l.stream.spanCount = std::uint32_t((span.bytes + spanBytes - 1) / spanBytes);
                } else {
                    l.stream.spanCount = spanCount;
                }
                if (span.late) {
                    l.stream.arrival = StreamArrival::Late;
                    rt->late.push_back({eventNumber, std::size_t(i), layerNumber});
                }
                // The empty containers gave 0 bytes, and a PCM layer's frame count is worked out
                // from this value below.
                bytes = span.bytes;
                e->streamed = true;
            } else if (vorbisStream) {
                // Checked when it was loaded: the check gives its index again.
                auto index = std::make_unique<vorbis::StreamIndex>();
                const vorbis::Bytes stream{pl.vorbis.data(), -1, 0, std::uint32_t(pl.vorbis.size())};
                // The stream must also contain the lead and tail frames around the audible ones:
                // 100 + 1000 + 28 means 1128 expected.
                const vorbis::Expected want{pl.channels, pl.sampleRate,
                                            std::uint64_t(pl.leadFrames) + pl.frames + pl.tailFrames};
                vorbis::Problem problem;
                if (vorbis::check(stream, want, index.get(), &problem)) {
                    l.stream = RtStream{-1,           pl.vorbis.data(), 0,       std::uint32_t(pl.vorbis.size()),
                                        coding,       spanCount,        nullptr, index.get(),
                                        pl.leadFrames};
                    // Moving the pointer leaves the index at the same address, so the stream's
                    // pointer to it stays valid.
                    rt->indexes.push_back(std::move(index));
                    e->streamed = true;
                }
            } else if (placed && rt->file.data()) {
                const SampleSpan& span = rt->places[layerNumber];
                // The loader checked the span against the file; PCM offsets are even.
                if (adpcm)
                    l.blocks = rt->file.data() + span.offset;
                else
                    l.samples = rt->file.words() + span.offset / 2;
                bytes = span.bytes;
            }
            // Advances for layers held in memory too, or later layers would take the wrong place.
            ++layerNumber;
            l.channels = pl.channels;
            // 4000 bytes of stereo PCM make 1000 frames; compressed sizes don't give a length, so
            // the project's count is used.
            l.frames = adpcm || vorbisStream ? pl.frames : std::uint32_t(bytes / 2 / std::size_t(pl.channels));
            // Source frames per output frame in 32.32 fixed point: 24000 Hz into 48000 Hz gives
            // 2147483648. Equal rates give exactly 1 << 32, which selects the mixer's direct path.
            l.step = std::uint64_t(std::llround(double(pl.sampleRate) / double(mixRate) * 4294967296.0));
            // A zero step would freeze the position, and the resampling path divides by it.
            if (l.step == 0) l.step = 1;
            l.gain = pe.volume * pl.gain;
            l.curveCount = int(pl.curves.size());
            for (int c = 0; c < l.curveCount; ++c) {
                l.curves[c].parameter = pl.curves[c].parameter;
                l.curves[c].count = int(pl.curves[c].points.size());
                l.curves[c].points = pl.curves[c].points.data();
            }
        }
        // Events are held by pointer because playing instances keep their addresses.
        rt->events.push_back(std::move(e));
    }
    return rt;
}

} // namespace chime::detail
