// DecodeStems: the music's layers of a sound project decoded as the engine's
// reader decodes them, span after span, all of them side by side: what the
// decoding costs while the music plays, whatever its parameters (every layer
// is decoded, heard or not). Shared by the desktop's benchmark and the web
// build's figure for Node.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/VorbisStream.h"

namespace decodebench {

struct Stem {
    chime::ProjectLayer layer;
    chime::vorbis::StreamIndex index;
    chime::vorbis::VorbisStream stream;
    std::uint64_t next = 0; // the next frame of the loop to decode
};

// The looping layers in Ogg Vorbis of the project at `path`, each with a
// decoder open; empty when the project does not load.
inline std::vector<std::unique_ptr<Stem>> openStems(const char* path) {
    std::vector<std::unique_ptr<Stem>> stems;
    chime::ProjectData project;
    if (chime::readProjectFile(path, &project) != chime::OK) return stems;
    for (const chime::ProjectEvent& e : project.events)
        for (const chime::ProjectLayer& l : e.layers) {
            if (l.encoding != chime::SampleEncoding::OggVorbis) continue;
            auto s = std::make_unique<Stem>();
            s->layer = l;
            const chime::vorbis::Bytes bytes{s->layer.vorbis.data(), -1, 0, std::uint32_t(s->layer.vorbis.size())};
            chime::vorbis::Problem problem;
            if (!chime::vorbis::check(bytes,
                                      {l.channels, l.sampleRate, std::uint64_t(l.leadFrames) + l.frames + l.tailFrames},
                                      &s->index, &problem) ||
                !s->stream.open(bytes, s->index))
                return {};
            stems.push_back(std::move(s));
        }
    return stems;
}

// Decodes the next `seconds` of every stem (48 kHz frames), in spans of 512
// stereo or 1024 mono frames, each loop wrapping to its start; the frames
// decoded in all.
inline std::uint64_t decode(std::vector<std::unique_ptr<Stem>>& stems, double seconds) {
    std::uint64_t decoded = 0;
    std::vector<std::int16_t> out(2048);
    for (auto& s : stems) {
        const std::uint32_t span = s->layer.channels == 2 ? 512 : 1024;
        const auto total = std::uint64_t(seconds * s->layer.sampleRate);
        for (std::uint64_t done = 0; done < total;) {
            const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(span, s->layer.frames - s->next));
            if (!s->stream.read(s->layer.leadFrames + s->next, n, out.data())) return 0;
            s->next = (s->next + n) % s->layer.frames;
            done += n;
            decoded += n;
        }
    }
    return decoded;
}

} // namespace decodebench
