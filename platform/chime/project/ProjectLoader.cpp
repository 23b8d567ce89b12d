// ProjectLoader: checks and reads a sound project file. Order of work: the
// header, then every section's bounds, then the records in one pass with
// running totals, one function per record type, each value checked before it
// is used. Nothing is allocated before the counts behind it have been checked
// against the file's size.
#include "platform/chime/project/ProjectLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/FileAccess.h"
#include "platform/chime/project/Format.h"

namespace chime {

namespace {

using namespace chime::format;

// A byte range counted from the start of the file. Both members are 64-bit although the header
// stores 32-bit values, so offset + size cannot wrap before it is compared with the file's size.
struct Section {
    std::uint64_t offset;
    std::uint64_t size;
};

enum SectionId { kEvents, kParameters, kLayers, kCurves, kPoints, kStrings, kData, kSectionCount };

// Both ends of the range are allowed, so 0 (silence) and 16 pass. NaN and the infinities stop at
// isfinite.
bool validGain(float g) { return std::isfinite(g) && g >= 0.0f && g <= limits::kMaxGain; }

// Notes the broken rule and its place only when the caller passed a LoadFailure, and hands the
// result back, so that a check can report and leave in one return statement.
Result fail(LoadFailure* why, const char* rule, std::uint64_t offset, Result result = ERR_FILE_BAD) {
    if (why) *why = LoadFailure{rule, offset};
    return result;
}

// Whether [at, at + n) and the late range share a byte, and whether it lies
// inside it whole.
bool overlaps(const LateRange& late, std::uint64_t at, std::uint64_t n) {
    return !late.empty() && n > 0 && at < late.to && late.from < at + n;
}
bool within(const LateRange& late, std::uint64_t at, std::uint64_t n) { return at >= late.from && at + n <= late.to; }

// The sample data of a 16-bit or ADPCM layer left in the open file `fd`: the
// block rules, and each span's checksum; from `s` when its bytes are in
// memory, else read a run of spans at a time.
Result checkSpansInFile(int fd, const std::uint8_t* s, std::uint64_t at, std::uint32_t frames, int channels,
                        SampleEncoding encoding, std::vector<std::uint32_t>* sums, std::vector<std::uint8_t>& scratch,
                        LoadFailure* why) {
    constexpr std::uint32_t kRunSpans = 256;
    const bool blocks = encoding == SampleEncoding::ImaAdpcm;
    const std::uint64_t spanFrames = adpcm::spanFrames(channels);
    const std::uint64_t span = spanBytes(encoding, channels);
    const std::uint64_t frameBytes = std::uint64_t(channels) * 2;
    sums->resize(std::size_t((frames + spanFrames - 1) / spanFrames));
    for (std::uint64_t first = 0; first < frames; first += kRunSpans * spanFrames) {
        const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(frames - first, kRunSpans * spanFrames));
        const std::uint64_t bytes = blocks ? adpcm::dataBytes(n, channels) : n * frameBytes;
        const std::uint64_t from = first / spanFrames * span;
        const std::uint8_t* run = s ? s + from : nullptr;
        if (!run) {
            scratch.resize(std::size_t(bytes));
            if (!readAt(fd, at + from, std::size_t(bytes), scratch.data())) return ERR_FILE_READ;
            run = scratch.data();
        }
        if (blocks && !adpcm::blocksValid(run, n, channels))
            return fail(why, "layer: an ADPCM block header or pad nibble is invalid", at);
        for (std::uint64_t k = 0; k * span < bytes; ++k) {
            const std::size_t len = std::size_t(std::min<std::uint64_t>(span, bytes - k * span));
            (*sums)[std::size_t(first / spanFrames + k)] = vorbis::crc32(run + k * span, len);
        }
    }
    return OK;
}

// An Ogg Vorbis stream and, after an odd one, its pad byte, in memory or in
// the open file: every page and header against what its record says.
Result checkStream(const vorbis::Bytes& stream, const std::uint8_t* pad, int fd, const vorbis::Expected& want,
                   vorbis::StreamIndex* index, LoadFailure* why, std::uint64_t dataAt) {
    if (stream.size % 2 != 0) {
        std::uint8_t after = 0;
        if (pad)
            after = *pad;
        else if (!readAt(fd, dataAt + stream.size, 1, &after))
            return ERR_FILE_READ;
        if (after != 0) return fail(why, "layer: the byte after an odd-sized stream is not 0", dataAt + stream.size);
    }
    vorbis::Problem problem;
    if (!vorbis::check(stream, want, index, &problem))
        return problem.unreadable ? ERR_FILE_READ : fail(why, problem.rule, dataAt + problem.at);
    return OK;
}

class Reader {
public:
    // `file` holds at least the header; read() wants the whole file there
    // unless bindRecords() said where the record sections are.
    Reader(const std::uint8_t* file, std::size_t size, std::vector<SampleSpan>* spans, LoadFailure* why)
        : d_(file), size_(size), spans_(spans), why_(why) {}
    // The sample data are not in memory but in the open file `fd`: the
    // looping events' layers are checked there and left in the file, the
    // others are read.
    void readSamplesFrom(int fd) { fd_ = fd; }
    // These bytes of the file are still on their way (readProjectStreaming).
    void expectLate(LateRange late) { late_ = late; }

    // The header's counts and the section table, from the header alone.
    Result checkTable();
    const Section& section(int id) const { return sections_[id]; }
    // The record sections (all but the sample data) lie at these addresses.
    void bindRecords(const std::uint8_t* const (&bases)[kSectionCount]);

    Result read(ProjectData* out);

private:
    Result fail(const char* rule, std::uint64_t offset) const { return chime::fail(why_, rule, offset); }
    std::uint32_t header(std::uint32_t field) const { return readU32(d_ + field); }
    Result checkSections() const;
    // A string of the string block, or an empty view when the offset or the
    // string breaks a rule.
    std::string_view string(std::uint32_t offset) const;

    Result readEvent(std::uint32_t index, ProjectEvent& e);
    Result readParameter(std::unordered_set<std::string_view>& names, ProjectParameter& p);
    Result readLayer(std::uint32_t parameterCount, bool looping, ProjectLayer& l);
    Result readCurve(std::uint32_t parameterCount, GainCurve& c);
    Result readPoint(const CurvePoint* previous, CurvePoint& p);
    // The file's bytes [at, at + n), from a window of it read kWindowBytes at
    // a time, so that loading from slow storage takes a few reads rather than
    // several a layer; null when they are more than a window (or, with
    // *unreadable set, when the file cannot give them).
    const std::uint8_t* window(std::uint64_t at, std::uint64_t n, bool* unreadable);

    const std::uint8_t* d_;
    std::size_t size_;
    std::vector<SampleSpan>* spans_; // set: samples stay in the bytes, only their place is noted
    LoadFailure* why_;
    int fd_ = -1;                          // set: the sample data are read from this file
    LateRange late_;                       // bytes of that file still on their way
    std::vector<std::uint8_t> layerBytes_; // what was read of one layer's data
    std::vector<std::uint8_t> window_;     // the file's bytes from windowAt_ on
    std::uint64_t windowAt_ = 0;
    std::uint32_t eventCount_ = 0, parameterCount_ = 0, layerCount_ = 0, curveCount_ = 0, pointCount_ = 0,
                  stringsSize_ = 0, dataSize_ = 0;
    Section sections_[kSectionCount] = {};
    const std::uint8_t* base_[kSectionCount] = {}; // where each section's bytes are in memory
    bool tableChecked_ = false, bound_ = false;
    std::unordered_set<std::string_view> paths_;
    // The running totals: the next record of each kind and the next byte of sample data.
    std::uint64_t pi_ = 0, li_ = 0, ci_ = 0, qi_ = 0, si_ = 0;
};

Result Reader::checkTable() {
    eventCount_ = header(kFieldEventCount);
    parameterCount_ = header(kFieldParameterCount);
    layerCount_ = header(kFieldLayerCount);
    curveCount_ = header(kFieldCurveCount);
    pointCount_ = header(kFieldPointCount);
    stringsSize_ = header(kFieldStringsSize);
    dataSize_ = header(kFieldDataSize);
    if (eventCount_ > limits::kMaxEvents) return fail("header: more than 4096 events", kFieldEventCount);
    if (parameterCount_ > std::uint64_t(eventCount_) * limits::kMaxParametersPerEvent)
        return fail("header: more parameters than the events can own", kFieldParameterCount);
    if (layerCount_ > std::uint64_t(eventCount_) * limits::kMaxLayersPerEvent)
        return fail("header: more layers than the events can own", kFieldLayerCount);
    if (curveCount_ > std::uint64_t(layerCount_) * limits::kMaxCurvesPerLayer)
        return fail("header: more curves than the layers can own", kFieldCurveCount);
    if (pointCount_ > std::uint64_t(curveCount_) * limits::kMaxPointsPerCurve)
        return fail("header: more points than the curves can own", kFieldPointCount);
    if (stringsSize_ > kMaxStringsSize) return fail("header: string section above 1 MiB", kFieldStringsSize);

    sections_[kEvents] = {header(kFieldEventsOffset), std::uint64_t(eventCount_) * kEventSize};
    sections_[kParameters] = {header(kFieldParametersOffset), std::uint64_t(parameterCount_) * kParameterSize};
    sections_[kLayers] = {header(kFieldLayersOffset), std::uint64_t(layerCount_) * kLayerSize};
    sections_[kCurves] = {header(kFieldCurvesOffset), std::uint64_t(curveCount_) * kCurveSize};
    sections_[kPoints] = {header(kFieldPointsOffset), std::uint64_t(pointCount_) * kPointSize};
    sections_[kStrings] = {header(kFieldStringsOffset), stringsSize_};
    sections_[kData] = {header(kFieldDataOffset), dataSize_};
    if (Result r = checkSections(); r != OK) return r;
    tableChecked_ = true;
    return OK;
}

void Reader::bindRecords(const std::uint8_t* const (&bases)[kSectionCount]) {
    for (int i = 0; i < kSectionCount; ++i) base_[i] = bases[i];
    bound_ = true;
}

Result Reader::checkSections() const {
    const std::uint32_t fields[] = {kFieldEventsOffset, kFieldParametersOffset, kFieldLayersOffset, kFieldCurvesOffset,
                                    kFieldPointsOffset, kFieldStringsOffset,    kFieldDataOffset};
    Section used[kSectionCount];
    int n = 0;
    for (int i = 0; i < kSectionCount; ++i) {
        const Section& s = sections_[i];
        if (s.size == 0) {
            if (s.offset != 0) return fail("header: an empty section has an offset", fields[i]);
            continue;
        }
        if (s.offset % 4 != 0 || s.offset < kHeaderSize)
            return fail("header: a section is misaligned or inside the header", fields[i]);
        if (s.offset + s.size > size_) // both below 2^33: no overflow
            return fail("header: a section ends past the file", fields[i]);
        used[n++] = s;
    }
    for (int i = 1; i < n; ++i) // insertion sort by offset: at most seven sections
        for (int j = i; j > 0 && used[j - 1].offset > used[j].offset; --j) std::swap(used[j - 1], used[j]);
    for (int i = 1; i < n; ++i)
        if (used[i - 1].offset + used[i - 1].size > used[i].offset)
            return fail("header: two sections overlap", used[i].offset);
    return OK;
}

std::string_view Reader::string(std::uint32_t offset) const {
    if (offset >= stringsSize_) return {};
    const char* begin = reinterpret_cast<const char*>(base_[kStrings] + offset);
    const std::size_t room = std::min<std::size_t>(stringsSize_ - offset, limits::kMaxStringLength + 1);
    std::size_t len = 0;
    while (len < room && begin[len] != '\0') {
        if (begin[len] < 0x20 || begin[len] > 0x7E) return {};
        ++len;
    }
    if (len == room) return {}; // no terminator within the limit or the block
    return std::string_view(begin, len);
}

Result Reader::readEvent(std::uint32_t index, ProjectEvent& e) {
    const std::uint64_t at = sections_[kEvents].offset + std::uint64_t(index) * kEventSize;
    const std::uint8_t* r = base_[kEvents] + std::uint64_t(index) * kEventSize;
    const std::string_view path = string(readU32(r + kEventPath));
    if (path.empty()) return fail("event: path is not a string of 1..255 printable characters", at);
    if (!paths_.insert(path).second) return fail("event: two events have one path", at);
    const std::uint32_t flags = readU32(r + kEventFlags);
    if ((flags & ~(kEventLooping | kEventStealOldest)) != 0) return fail("event: unknown flag", at);
    const std::uint32_t firstParameter = readU32(r + kEventFirstParameter);
    const std::uint32_t nParameters = readU32(r + kEventParameterCount);
    const std::uint32_t firstLayer = readU32(r + kEventFirstLayer), nLayers = readU32(r + kEventLayerCount);
    const float volume = readF32(r + kEventVolume);
    const std::uint32_t maxInstances = readU32(r + kEventMaxInstances);
    const std::uint32_t minIntervalMs = readU32(r + kEventMinIntervalMs);
    if (readU32(r + kEventReserved) != 0) return fail("event: reserved field not 0", at);
    if (firstParameter != pi_ || nParameters > limits::kMaxParametersPerEvent || pi_ + nParameters > parameterCount_)
        return fail("event: parameters do not follow the previous event's or exceed 16", at);
    if (firstLayer != li_ || nLayers < 1 || nLayers > limits::kMaxLayersPerEvent || li_ + nLayers > layerCount_)
        return fail("event: layers do not follow the previous event's or are not 1..16", at);
    if (!validGain(volume)) return fail("event: volume not in 0..16", at);
    if (maxInstances > limits::kMaxInstancesPerEvent) return fail("event: instance limit above 1024", at);
    if (minIntervalMs > limits::kMaxStartIntervalMs) return fail("event: interval above 60000 ms", at);
    if ((flags & kEventStealOldest) != 0 && maxInstances == 0)
        return fail("event: steal oldest without an instance limit", at);
    e.path.assign(path);
    e.looping = (flags & kEventLooping) != 0;
    e.volume = volume;
    e.playLimits.maxInstances = maxInstances;
    e.playLimits.atLimit = (flags & kEventStealOldest) != 0 ? LimitBehaviour::StealOldest : LimitBehaviour::Refuse;
    e.playLimits.minIntervalMs = minIntervalMs;

    e.parameters.resize(nParameters);
    std::unordered_set<std::string_view> names;
    for (ProjectParameter& p : e.parameters)
        if (Result r2 = readParameter(names, p); r2 != OK) return r2;
    e.layers.resize(nLayers);
    for (ProjectLayer& l : e.layers)
        if (Result r2 = readLayer(nParameters, e.looping, l); r2 != OK) return r2;
    return OK;
}

Result Reader::readParameter(std::unordered_set<std::string_view>& names, ProjectParameter& p) {
    const std::uint64_t at = sections_[kParameters].offset + pi_ * kParameterSize;
    const std::uint8_t* q = base_[kParameters] + pi_++ * kParameterSize;
    const std::string_view name = string(readU32(q + kParameterName));
    if (name.empty()) return fail("parameter: name is not a string of 1..255 printable characters", at);
    if (!names.insert(name).second) return fail("parameter: two parameters of an event have one name", at);
    p.name.assign(name);
    p.minimum = readF32(q + kParameterMinimum);
    p.maximum = readF32(q + kParameterMaximum);
    p.initial = readF32(q + kParameterInitial);
    if (!std::isfinite(p.minimum) || !std::isfinite(p.maximum) || !(p.minimum < p.maximum))
        return fail("parameter: range not finite or minimum not below maximum", at);
    if (!std::isfinite(p.initial)) return fail("parameter: initial value not finite", at);
    return OK;
}

const std::uint8_t* Reader::window(std::uint64_t at, std::uint64_t n, bool* unreadable) {
    constexpr std::uint64_t kWindowBytes = 4u << 20;
    if (at >= windowAt_ && at + n <= windowAt_ + window_.size()) return window_.data() + (at - windowAt_);
    if (n > kWindowBytes || at + n > size_) return nullptr;
    // Never into bytes still on their way.
    std::uint64_t end = std::min<std::uint64_t>(at + kWindowBytes, size_);
    if (!late_.empty() && late_.from >= at + n && late_.from < end) end = late_.from;
    window_.resize(std::size_t(end - at));
    windowAt_ = at;
    if (!readAt(fd_, at, window_.size(), window_.data())) {
        window_.clear();
        *unreadable = true;
        return nullptr;
    }
    return window_.data();
}

Result Reader::readLayer(std::uint32_t parameterCount, bool looping, ProjectLayer& l) {
    const std::uint64_t at = sections_[kLayers].offset + li_ * kLayerSize;
    const std::uint8_t* q = base_[kLayers] + li_++ * kLayerSize;
    const std::uint32_t firstCurve = readU32(q + kLayerFirstCurve), nCurves = readU32(q + kLayerCurveCount);
    const std::uint32_t channels = readU32(q + kLayerChannels), rate = readU32(q + kLayerSampleRate);
    const std::uint32_t encoding = readU32(q + kLayerEncoding);
    const std::uint32_t firstByte = readU32(q + kLayerFirstByte), nBytes = readU32(q + kLayerByteCount);
    const std::uint32_t frames = readU32(q + kLayerFrameCount);
    const std::uint32_t lead = readU32(q + kLayerLeadFrames), tail = readU32(q + kLayerTailFrames);
    const float gain = readF32(q + kLayerGain);
    if (readU32(q + kLayerFlags) != 0) return fail("layer: flags not 0", at);
    if (firstCurve != ci_ || nCurves > limits::kMaxCurvesPerLayer || ci_ + nCurves > curveCount_)
        return fail("layer: curves do not follow the previous layer's or exceed 16", at);
    if (channels != 1 && channels != 2) return fail("layer: channels not 1 or 2", at);
    if (rate < limits::kMinSampleRate || rate > limits::kMaxSampleRate)
        return fail("layer: sample rate not in 8000..192000", at);
    if (frames < 1 || frames > limits::kMaxFramesPerLayer) return fail("layer: frame count not in 1..28800000", at);
    const bool vorbisStream = encoding == std::uint32_t(SampleEncoding::OggVorbis);
    if (!vorbisStream && (lead != 0 || tail != 0))
        return fail("layer: lead or tail frames on a layer that is not Ogg Vorbis", at);
    std::uint64_t expectedBytes = 0; // below 2^33: frames and channels are bounded
    if (encoding == std::uint32_t(SampleEncoding::Pcm16)) {
        expectedBytes = std::uint64_t(frames) * channels * 2;
    } else if (encoding == std::uint32_t(SampleEncoding::ImaAdpcm)) {
        expectedBytes = adpcm::dataBytes(frames, int(channels));
    } else if (vorbisStream) {
        if (!looping) return fail("layer: Ogg Vorbis in an event that does not loop", at);
        if (lead > vorbis::kMaxEdgeFrames || tail > vorbis::kMaxEdgeFrames)
            return fail("layer: lead or tail above 65536 frames", at);
        if (nBytes == 0) return fail("layer: an Ogg Vorbis layer without a stream", at);
        expectedBytes = nBytes; // the stream says what it holds
    } else {
        return fail("layer: unknown encoding", at);
    }
    if (nBytes != expectedBytes) return fail("layer: byteCount does not match frameCount and the encoding", at);
    const std::uint64_t stored = (std::uint64_t(nBytes) + 1) & ~std::uint64_t(1); // an odd stream: one zero byte after
    if (firstByte != si_ || si_ + stored > dataSize_)
        return fail("layer: sample data do not follow the previous layer's or run past the section", at);
    if (!validGain(gain)) return fail("layer: gain not in 0..16", at);
    const std::uint64_t dataAt = sections_[kData].offset + si_;
    const bool inFile = fd_ >= 0 && looping; // played from the file as it is needed
    // Bytes still on their way may hold only a looping layer's data, all of
    // them; that layer is checked once they are in (checkLateLayer).
    const bool late = overlaps(late_, dataAt, stored);
    if (late && !(inFile && within(late_, dataAt, stored)))
        return fail("layer: sample data the load needs are still on their way", at);
    const std::uint8_t* s = fd_ >= 0 ? nullptr : base_[kData] + si_;
    if (fd_ >= 0 && !late) {
        // Checked from memory where the layer fits a window of the file (a
        // looping layer is still played from the file); a one-shot is read.
        bool unreadable = false;
        s = window(dataAt, stored, &unreadable);
        if (unreadable) return ERR_FILE_READ;
        if (!s && !inFile) {
            layerBytes_.resize(std::size_t(stored));
            if (!readAt(fd_, dataAt, std::size_t(stored), layerBytes_.data())) return ERR_FILE_READ;
            s = layerBytes_.data();
        }
    }
    SampleSpan place{std::size_t(dataAt), std::size_t(nBytes), {}, {}, late};
    if (encoding == std::uint32_t(SampleEncoding::ImaAdpcm) && !inFile && !adpcm::blocksValid(s, frames, int(channels)))
        return fail("layer: an ADPCM block header or pad nibble is invalid", dataAt);
    if (inFile && !vorbisStream && !late) {
        if (Result r = checkSpansInFile(fd_, s, dataAt, frames, int(channels), SampleEncoding(encoding),
                                        &place.spanSums, layerBytes_, why_);
            r != OK)
            return r;
    }
    if (vorbisStream && !late) {
        const vorbis::Bytes stream = s ? vorbis::Bytes{s, -1, 0, nBytes} : vorbis::Bytes{nullptr, fd_, dataAt, nBytes};
        const vorbis::Expected want{int(channels), int(rate), std::uint64_t(lead) + frames + tail};
        if (Result r = checkStream(stream, s ? s + nBytes : nullptr, fd_, want, &place.vorbis, why_, dataAt); r != OK)
            return r;
    }
    l.channels = int(channels);
    l.sampleRate = int(rate);
    l.gain = gain;

    l.curves.resize(nCurves);
    for (GainCurve& c : l.curves)
        if (Result r = readCurve(parameterCount, c); r != OK) return r;

    l.encoding = SampleEncoding(encoding);
    if (l.encoding != SampleEncoding::Pcm16) l.frames = frames;
    if (vorbisStream) {
        l.leadFrames = lead;
        l.tailFrames = tail;
    }
    const bool keep = !spans_ || (fd_ >= 0 && !inFile); // the samples come into the ProjectData
    if (spans_) spans_->push_back(std::move(place));
    if (keep) {
        if (l.encoding == SampleEncoding::ImaAdpcm) {
            l.blocks.assign(s, s + nBytes);
        } else if (vorbisStream) {
            l.vorbis.assign(s, s + nBytes);
        } else {
            const std::size_t nSamples = std::size_t(frames) * channels;
            l.samples.resize(nSamples);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(l.samples.data(), s, nSamples * 2);
            } else {
                for (std::size_t i = 0; i < nSamples; ++i)
                    l.samples[i] = std::int16_t(std::uint16_t(s[2 * i] | (s[2 * i + 1] << 8)));
            }
        }
    }
    si_ += stored;
    return OK;
}

Result Reader::readCurve(std::uint32_t parameterCount, GainCurve& c) {
    const std::uint64_t at = sections_[kCurves].offset + ci_ * kCurveSize;
    const std::uint8_t* k = base_[kCurves] + ci_++ * kCurveSize;
    const std::uint32_t parameter = readU32(k + kCurveParameter);
    const std::uint32_t firstPoint = readU32(k + kCurveFirstPoint), nPoints = readU32(k + kCurvePointCount);
    if (readU32(k + kCurveReserved) != 0) return fail("curve: reserved field not 0", at);
    if (parameter >= parameterCount) return fail("curve: parameter not one of its event's", at);
    if (firstPoint != qi_ || nPoints < 1 || nPoints > limits::kMaxPointsPerCurve || qi_ + nPoints > pointCount_)
        return fail("curve: points do not follow the previous curve's or are not 1..64", at);
    c.parameter = int(parameter);
    c.points.resize(nPoints);
    for (std::size_t i = 0; i < c.points.size(); ++i)
        if (Result r = readPoint(i > 0 ? &c.points[i - 1] : nullptr, c.points[i]); r != OK) return r;
    return OK;
}

Result Reader::readPoint(const CurvePoint* previous, CurvePoint& p) {
    const std::uint64_t at = sections_[kPoints].offset + qi_ * kPointSize;
    const std::uint8_t* z = base_[kPoints] + qi_++ * kPointSize;
    p.value = readF32(z + kPointValue);
    p.gain = readF32(z + kPointGain);
    if (!std::isfinite(p.value)) return fail("point: value not finite", at);
    if (!validGain(p.gain)) return fail("point: gain not in 0..16", at);
    if (previous && !(p.value > previous->value)) return fail("point: value not above the previous point's", at);
    return OK;
}

Result Reader::read(ProjectData* out) {
    if (!tableChecked_) {
        if (Result r = checkHeader(d_, size_, size_, why_); r != OK) return r;
        if (Result r = checkTable(); r != OK) return r;
    }
    if (!bound_) {
        const std::uint8_t* bases[kSectionCount];
        for (int i = 0; i < kSectionCount; ++i) bases[i] = d_ + sections_[i].offset;
        bindRecords(bases);
    }

    // Every count now fits its section, and every section fits the file.
    ProjectData project;
    project.events.resize(eventCount_);
    for (std::uint32_t i = 0; i < eventCount_; ++i)
        if (Result r = readEvent(i, project.events[i]); r != OK) return r;
    if (pi_ != parameterCount_) return fail("header: parameter count is not the events' total", kFieldParameterCount);
    if (li_ != layerCount_) return fail("header: layer count is not the events' total", kFieldLayerCount);
    if (ci_ != curveCount_) return fail("header: curve count is not the layers' total", kFieldCurveCount);
    if (qi_ != pointCount_) return fail("header: point count is not the curves' total", kFieldPointCount);
    if (si_ != dataSize_) return fail("header: data size is not the layers' total", kFieldDataSize);
    *out = std::move(project);
    return OK;
}

} // namespace

// `available` is how many bytes can be looked at, `fileSize` how long the whole file is. They
// differ when a caller has read just the first 80 bytes and wants the verdict before it allocates
// storage for the rest.
Result checkHeader(const std::uint8_t* bytes, std::size_t available, std::uint64_t fileSize, LoadFailure* why) {
    if (fileSize > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);
    if (fileSize < kHeaderSize || available < kHeaderSize || !bytes)
        return fail(why, "file: shorter than the 80-byte header", 0);
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return fail(why, "header: not a sound project (magic)", 0);
    // The version is judged before the size and flags, so a file of another version gets
    // ERR_FILE_VERSION and not a complaint about a field that may be laid out differently there.
    if (readU32(bytes + kFieldVersion) != kVersion)
        return fail(why, "header: a format version this engine does not read", kFieldVersion, ERR_FILE_VERSION);
    if (readU32(bytes + kFieldFileSize) != fileSize)
        return fail(why, "header: fileSize differs from the file's real size", kFieldFileSize);
    if (readU32(bytes + kFieldFlags) != 0) return fail(why, "header: flags not 0", kFieldFlags);
    if (readU32(bytes + kFieldReserved) != 0) return fail(why, "header: reserved field not 0", kFieldReserved);
    return OK;
}

// Passing no spans makes the reader copy every layer's samples, so the caller may release `data`
// afterwards. A null pointer is accepted only with size 0 and then counts as a file that is too
// short.
Result readProject(const void* data, std::size_t size, ProjectData* out, LoadFailure* why) {
    if (!out || (!data && size != 0)) return ERR_INVALID_PARAM;
    if (size > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);
    if (!data) return fail(why, "file: shorter than the 80-byte header", 0);
    return Reader(static_cast<const std::uint8_t*>(data), size, nullptr, why).read(out);
}

// The layers come back without samples and the spans say where these lie in `bytes`, so `bytes`
// must be kept for as long as they are played. Spans are collected aside and handed over only on
// success.
Result readProjectInPlace(const FileBytes& bytes, ProjectData* out, std::vector<SampleSpan>* spans, LoadFailure* why) {
    if (!out || !spans) return ERR_INVALID_PARAM;
    if constexpr (std::endian::native != std::endian::little) return ERR_UNSUPPORTED; // samples are little-endian
    if (!bytes.data()) return fail(why, "file: shorter than the 80-byte header", 0);
    std::vector<SampleSpan> found;
    const Result r = Reader(bytes.data(), bytes.size(), &found, why).read(out);
    if (r == OK) *spans = std::move(found);
    return r;
}

namespace {

// A path that names no file is not found; one that names something else, or
// that the system will not look at, cannot be read.
Result lookAt(const char* path) {
    switch (pathState(path)) {
        case PathState::File:
            return OK;
        case PathState::Missing:
            return ERR_FILE_NOTFOUND;
        case PathState::NotAFile:
        case PathState::Unreadable:
            break;
    }
    return ERR_FILE_READ;
}

struct File {
    explicit File(const char* path) : f(openStreamForReading(path)) {}
    ~File() {
        if (f) std::fclose(f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* f;
};

} // namespace

Result readProjectBytes(const char* path, FileBytes* out, LoadFailure* why) {
    if (!path || !out) return ERR_INVALID_PARAM;
    if (Result r = lookAt(path); r != OK) return r;
    File file(path);
    if (!file.f) return ERR_FILE_READ;
    // The size of what was opened, not of what the path named a moment ago.
    std::uint64_t size = 0;
    if (!regularFileSize(::fileno(file.f), &size)) return ERR_FILE_READ;
    if (size > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);

    // The header and its section table first: a file that is not a project
    // of this size, or whose sections do not fit it, is refused before
    // anything of its size is allocated or read.
    std::uint8_t head[kHeaderSize];
    const std::size_t headBytes = std::fread(head, 1, sizeof head, file.f);
    if (headBytes < sizeof head && std::ferror(file.f)) return ERR_FILE_READ;
    if (Result r = checkHeader(head, headBytes, size, why); r != OK) return r;
    if (Result r = Reader(head, std::size_t(size), nullptr, why).checkTable(); r != OK) return r;

    FileBytes bytes;
    if (!bytes.allocate(std::size_t(size))) return ERR_MEMORY;
    std::memcpy(bytes.data(), head, sizeof head);
    const std::size_t rest = std::size_t(size) - sizeof head;
    const std::size_t got = std::fread(bytes.data() + sizeof head, 1, rest, file.f);
    if (got != rest) return ERR_FILE_READ;               // cut short while we read
    if (std::fgetc(file.f) != EOF) return ERR_FILE_READ; // grew while we read
    *out = std::move(bytes);
    return OK;
}

namespace {

// Owns a descriptor until the function returns. Setting fd to -1 gives up ownership, because
// closeFile leaves negative values alone.
struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() { closeFile(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

} // namespace

Result readProjectStreaming(const char* path, ProjectData* out, std::vector<SampleSpan>* spans, int* fd,
                            LoadFailure* why, LateRange late) {
    if (!path || !out || !spans || !fd) return ERR_INVALID_PARAM;
    if constexpr (std::endian::native != std::endian::little) return ERR_UNSUPPORTED; // samples are little-endian
    if (Result r = lookAt(path); r != OK) return r;
    Descriptor file(openForReading(path));
    if (file.fd < 0) return ERR_FILE_READ;
    std::uint64_t size = 0;
    if (!regularFileSize(file.fd, &size)) return ERR_FILE_READ;
    if (size > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);

    std::uint8_t head[kHeaderSize];
    const std::size_t headBytes = std::size_t(std::min<std::uint64_t>(size, kHeaderSize));
    if (!readAt(file.fd, 0, headBytes, head)) return ERR_FILE_READ;
    if (Result r = checkHeader(head, headBytes, size, why); r != OK) return r;

    // The section table from the header alone, then the record sections and
    // nothing else: the sample data stay in the file (the looping layers')
    // or are read layer by layer (the others'), and whatever lies between
    // sections is never read.
    std::vector<SampleSpan> found;
    Reader reader(head, std::size_t(size), &found, why);
    reader.readSamplesFrom(file.fd);
    reader.expectLate(late);
    if (Result r = reader.checkTable(); r != OK) return r;
    // What is still on their way holds no record, and lies in the file.
    if (!late.empty() && (late.to > size || overlaps(late, 0, kHeaderSize)))
        return fail(why, "file: the bytes still on their way are not the file's", 0);
    std::uint64_t recordBytes = 0, first = size, end = 0;
    for (int i = 0; i < kData; ++i) {
        const Section& sec = reader.section(i);
        if (overlaps(late, sec.offset, sec.size)) return fail(why, "file: records still on their way", sec.offset);
        if (sec.size == 0) continue;
        recordBytes += sec.size;
        first = std::min(first, sec.offset);
        end = std::max(end, sec.offset + sec.size);
    }
    // In one read where they lie together (as the writer puts them, and with
    // nothing still on its way between them), else one a section.
    const bool together =
        recordBytes > 0 && end - first <= recordBytes + (64u << 10) && !overlaps(late, first, end - first);
    std::vector<std::uint8_t> records;
    try {
        records.resize(std::size_t(together ? end - first : recordBytes));
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    }
    if (together && !readAt(file.fd, first, records.size(), records.data())) return ERR_FILE_READ;
    const std::uint8_t* bases[kSectionCount] = {};
    std::uint64_t filled = 0;
    for (int i = 0; i < kData; ++i) {
        const Section& sec = reader.section(i);
        if (sec.size == 0) continue;
        if (together) {
            bases[i] = records.data() + (sec.offset - first);
            continue;
        }
        if (!readAt(file.fd, sec.offset, std::size_t(sec.size), records.data() + filled))
            return ERR_FILE_READ; // cut short while we read
        bases[i] = records.data() + filled;
        filled += sec.size;
    }
    reader.bindRecords(bases);
    if (Result r = reader.read(out); r != OK) return r;
    *spans = std::move(found);
    *fd = std::exchange(file.fd, -1);
    return OK;
}

Result checkLateLayer(int fd, const ProjectLayer& layer, SampleSpan* place, LoadFailure* why) {
    if (fd < 0 || !place || !place->late) return ERR_INVALID_PARAM;
    const std::uint64_t at = place->offset;
    const std::uint32_t nBytes = std::uint32_t(place->bytes);
    Result r = OK;
    if (layer.encoding == SampleEncoding::OggVorbis) {
        const vorbis::Expected want{layer.channels, layer.sampleRate,
                                    std::uint64_t(layer.leadFrames) + layer.frames + layer.tailFrames};
        vorbis::StreamIndex index;
        r = checkStream(vorbis::Bytes{nullptr, fd, at, nBytes}, nullptr, fd, want, &index, why, at);
        if (r == OK) place->vorbis = std::move(index);
    } else {
        const std::uint32_t frames =
            layer.encoding == SampleEncoding::Pcm16 ? nBytes / (2u * std::uint32_t(layer.channels)) : layer.frames;
        std::vector<std::uint32_t> sums;
        std::vector<std::uint8_t> scratch;
        r = checkSpansInFile(fd, nullptr, at, frames, layer.channels, layer.encoding, &sums, scratch, why);
        if (r == OK) place->spanSums = std::move(sums);
    }
    if (r == OK) place->late = false;
    return r;
}

// The file's bytes are released on return, which is why this goes through the copying readProject
// and not the in-place one. For a moment the file and the copied samples are both in memory.
Result readProjectFile(const char* path, ProjectData* out, LoadFailure* why) {
    if (!path || !out) return ERR_INVALID_PARAM;
    FileBytes bytes;
    if (Result r = readProjectBytes(path, &bytes, why); r != OK) return r;
    return readProject(bytes.data(), bytes.size(), out, why);
}

} // namespace chime
