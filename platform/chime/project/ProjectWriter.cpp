// ProjectWriter: lays a ProjectData out as a sound project file — header,
// record sections, strings, sample data — in the order the loader expects.
#include "platform/chime/project/ProjectWriter.h"

#include <cstdio>
#include <map>
#include <string>
#include "platform/chime/project/Format.h"

namespace chime {

namespace {

using namespace chime::format;

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::uint64_t align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t(3); }

// Bytes of a checked layer's sample data, and what they take in the file: an
// Ogg stream of an odd length is followed by a zero byte.
std::uint64_t layerBytes(const ProjectLayer& l) {
    // The exact length, without padding. Plain samples are 16 bits wide, so three of them give 6
    // bytes.
    switch (l.encoding) {
        case SampleEncoding::ImaAdpcm:
            return l.blocks.size();
        case SampleEncoding::OggVorbis:
            return l.vorbis.size();
        default:
            return l.samples.size() * 2;
    }
}
// Rounds up to an even count, so a 7-byte stream takes 8 bytes. The sizing pass and the writing
// pass of writeProject both step by this value; if they differed, layers would overlap or run past
// the data section.
std::uint64_t storedBytes(const ProjectLayer& l) { return (layerBytes(l) + 1) & ~std::uint64_t(1); }

// Strings are stored once each, in the order first met.
struct StringBlock {
    // Maps each string to where it starts in bytes.
    std::map<std::string, std::uint32_t> offsets;
    std::string bytes;
    // Returns the string's offset within the block, appending it with a closing zero byte if it is
    // new. Adding "ab", "c" and "ab" again gives 0, 3 and 0, and leaves 5 bytes.
    std::uint32_t add(const std::string& s) {
        auto it = offsets.find(s);
        if (it != offsets.end()) return it->second;
        std::uint32_t at = std::uint32_t(bytes.size());
        bytes += s;
        bytes += '\0';
        offsets.emplace(s, at);
        return at;
    }
};

} // namespace

Result writeProject(const ProjectData& project, std::vector<std::uint8_t>* bytes) {
    if (!bytes) return ERR_INVALID_PARAM;
    // Emptied before the checks, so a caller's old content does not survive a failure.
    bytes->clear();
    if (Result r = validateProject(project); r != OK) return r;

    // Totals over the whole project, which fix every section's size before a byte is written.
    std::uint64_t parameters = 0, layers = 0, curves = 0, points = 0, data = 0;
    StringBlock strings;
    // The sizing pass. It also collects every string, because the records written later hold
    // string offsets.
    for (const ProjectEvent& e : project.events) {
        strings.add(e.path);
        parameters += e.parameters.size();
        for (const ProjectParameter& p : e.parameters) strings.add(p.name);
        layers += e.layers.size();
        for (const ProjectLayer& l : e.layers) {
            curves += l.curves.size();
            for (const GainCurve& c : l.curves) points += c.points.size();
            data += storedBytes(l);
        }
    }
    if (strings.bytes.size() > kMaxStringsSize) return ERR_INVALID_PARAM;

    // Section offsets; an empty section has offset 0.
    std::uint64_t at = kHeaderSize;
    // Hands out sections in the order of the calls, so that order is the file's layout. With at =
    // 100, a section of 10 bytes gets offset 100 and moves at to 112; an empty one moves nothing.
    auto place = [&at](std::uint64_t size) -> std::uint64_t {
        if (size == 0) return 0;
        std::uint64_t where = at;
        at = align4(at + size);
        return where;
    };
    const std::uint64_t eventsAt = place(project.events.size() * kEventSize);
    const std::uint64_t parametersAt = place(parameters * kParameterSize);
    const std::uint64_t layersAt = place(layers * kLayerSize);
    const std::uint64_t curvesAt = place(curves * kCurveSize);
    const std::uint64_t pointsAt = place(points * kPointSize);
    const std::uint64_t stringsAt = place(strings.bytes.size());
    const std::uint64_t dataAt = place(data);
    // Includes the padding after the last section.
    const std::uint64_t fileSize = at;
    // Checked before the buffer is allocated, and before offsets and sizes are narrowed to 32
    // bits; none of them exceeds fileSize.
    if (fileSize > limits::kMaxFileSize) return ERR_FILE_TOOLARGE;

    std::vector<std::uint8_t>& out = *bytes;
    // The zero fill supplies the padding between sections, which nothing writes later. The buffer
    // is not resized after this, so h stays valid.
    out.assign(std::size_t(fileSize), 0);
    std::uint8_t* h = out.data();
    std::memcpy(h, kMagic, sizeof kMagic);
    writeU32(h + kFieldVersion, kVersion);
    writeU32(h + kFieldFileSize, std::uint32_t(fileSize));
    writeU32(h + kFieldEventCount, std::uint32_t(project.events.size()));
    writeU32(h + kFieldEventsOffset, std::uint32_t(eventsAt));
    writeU32(h + kFieldParameterCount, std::uint32_t(parameters));
    writeU32(h + kFieldParametersOffset, std::uint32_t(parametersAt));
    writeU32(h + kFieldLayerCount, std::uint32_t(layers));
    writeU32(h + kFieldLayersOffset, std::uint32_t(layersAt));
    writeU32(h + kFieldCurveCount, std::uint32_t(curves));
    writeU32(h + kFieldCurvesOffset, std::uint32_t(curvesAt));
    writeU32(h + kFieldPointCount, std::uint32_t(points));
    writeU32(h + kFieldPointsOffset, std::uint32_t(pointsAt));
    writeU32(h + kFieldStringsSize, std::uint32_t(strings.bytes.size()));
    writeU32(h + kFieldStringsOffset, std::uint32_t(stringsAt));
    writeU32(h + kFieldDataSize, std::uint32_t(data));
    writeU32(h + kFieldDataOffset, std::uint32_t(dataAt));

    // Running indices over the whole file, not restarted for each event. A record stores the index
    // as it stands before its own children are written: events with 2 and 3 layers get first
    // layers 0 and 2.
    std::uint32_t pi = 0, li = 0, ci = 0, qi = 0;
    // Bytes of sample data placed so far, counted from the start of the data section.
    std::uint64_t si = 0;
    for (std::size_t ei = 0; ei < project.events.size(); ++ei) {
        const ProjectEvent& e = project.events[ei];
        std::uint8_t* r = h + eventsAt + ei * kEventSize;
        const std::uint32_t flags = (e.looping ? kEventLooping : 0) |
                                    (e.playLimits.atLimit == LimitBehaviour::StealOldest ? kEventStealOldest : 0);
        // The sizing pass added every path and parameter name, so at() finds them here.
        writeU32(r + kEventPath, strings.offsets.at(e.path));
        writeU32(r + kEventFlags, flags);
        writeU32(r + kEventFirstParameter, pi);
        writeU32(r + kEventParameterCount, std::uint32_t(e.parameters.size()));
        writeU32(r + kEventFirstLayer, li);
        writeU32(r + kEventLayerCount, std::uint32_t(e.layers.size()));
        writeF32(r + kEventVolume, e.volume);
        writeU32(r + kEventMaxInstances, e.playLimits.maxInstances);
        writeU32(r + kEventMinIntervalMs, e.playLimits.minIntervalMs);
        for (const ProjectParameter& p : e.parameters) {
            // Widened before multiplying, so the offset is computed in 64 bits.
            std::uint8_t* q = h + parametersAt + std::uint64_t(pi++) * kParameterSize;
            writeU32(q + kParameterName, strings.offsets.at(p.name));
            writeF32(q + kParameterMinimum, p.minimum);
            writeF32(q + kParameterMaximum, p.maximum);
            writeF32(q + kParameterInitial, p.initial);
        }
        for (const ProjectLayer& l : e.layers) {
            std::uint8_t* q = h + layersAt + std::uint64_t(li++) * kLayerSize;
            writeU32(q + kLayerFirstCurve, ci);
            writeU32(q + kLayerCurveCount, std::uint32_t(l.curves.size()));
            writeU32(q + kLayerChannels, std::uint32_t(l.channels));
            writeU32(q + kLayerSampleRate, std::uint32_t(l.sampleRate));
            writeU32(q + kLayerEncoding, std::uint32_t(l.encoding));
            // Relative to the data section, not to the file.
            writeU32(q + kLayerFirstByte, std::uint32_t(si));
            // The length without the pad byte: a 7-byte stream at 0 is recorded as 7 bytes, while
            // the next layer starts at 8.
            writeU32(q + kLayerByteCount, std::uint32_t(layerBytes(l)));
            writeU32(q + kLayerFrameCount, frameCount(l));
            writeF32(q + kLayerGain, l.gain);
            writeU32(q + kLayerLeadFrames, l.leadFrames);
            writeU32(q + kLayerTailFrames, l.tailFrames);
            for (const GainCurve& c : l.curves) {
                std::uint8_t* k = h + curvesAt + std::uint64_t(ci++) * kCurveSize;
                writeU32(k + kCurveParameter, std::uint32_t(c.parameter));
                writeU32(k + kCurveFirstPoint, qi);
                writeU32(k + kCurvePointCount, std::uint32_t(c.points.size()));
                for (const CurvePoint& p : c.points) {
                    std::uint8_t* z = h + pointsAt + std::uint64_t(qi++) * kPointSize;
                    writeF32(z + kPointValue, p.value);
                    writeF32(z + kPointGain, p.gain);
                }
            }
            std::uint8_t* s = h + dataAt + si;
            if (l.encoding == SampleEncoding::ImaAdpcm) {
                std::memcpy(s, l.blocks.data(), l.blocks.size());
            } else if (l.encoding == SampleEncoding::OggVorbis) {
                std::memcpy(s, l.vorbis.data(), l.vorbis.size()); // the pad byte is already 0
            } else {
                for (std::int16_t v : l.samples) {
                    // Stored low byte first whatever the machine's own order: -2 is 0xFFFE and is
                    // written as FE, FF.
                    std::uint16_t u = std::uint16_t(v);
                    *s++ = std::uint8_t(u);
                    *s++ = std::uint8_t(u >> 8);
                }
            }
            // Steps over the pad byte too, which keeps each layer's start even.
            si += storedBytes(l);
        }
    }
    if (!strings.bytes.empty()) std::memcpy(h + stringsAt, strings.bytes.data(), strings.bytes.size());
    return OK;
}

Result writeProjectFile(const ProjectData& project, const char* path) {
    if (!path) return ERR_INVALID_PARAM;
    std::vector<std::uint8_t> bytes;
    // The whole file is built in memory first, so a project that is refused touches nothing on
    // disk.
    if (Result r = writeProject(project, &bytes); r != OK) return r;
    // Written beside the target and renamed over it, so that a reader never
    // sees half a file and an interrupted write leaves the old one.
    const std::string temporary = std::string(path) + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return ERR_FILE_READ;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes what is still buffered, so a full disk may show only here. fclose stands
    // first in the condition so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    // Removes the partial file after a failed write, close or rename.
    if (!ok) std::remove(temporary.c_str());
    return ok ? OK : ERR_FILE_READ;
}

} // namespace chime
