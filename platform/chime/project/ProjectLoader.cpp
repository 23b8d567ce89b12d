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
#include <string_view>
#include <unordered_set>
#include <utility>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/FileAccess.h"
#include "platform/chime/project/Format.h"

namespace chime {

namespace {

using namespace chime::format;

struct Section {
    std::uint64_t offset;
    std::uint64_t size;
};

bool validGain(float g) { return std::isfinite(g) && g >= 0.0f && g <= limits::kMaxGain; }

Result fail(LoadFailure* why, const char* rule, std::uint64_t offset, Result result = ERR_FILE_BAD) {
    if (why) *why = LoadFailure{rule, offset};
    return result;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, std::vector<SampleSpan>* spans, LoadFailure* why)
        : d_(data), size_(size), spans_(spans), why_(why) {}
    // The sample data are not in `data` but in the open file `fd`: the
    // looping events' layers are checked there and left in the file, the
    // others are read.
    void readSamplesFrom(int fd) { fd_ = fd; }

    Result read(ProjectData* out);

private:
    Result fail(const char* rule, std::uint64_t offset) const { return chime::fail(why_, rule, offset); }
    std::uint32_t header(std::uint32_t field) const { return readU32(d_ + field); }
    Result readSections();
    Result checkSections() const;
    // A string of the string block, or an empty view when the offset or the
    // string breaks a rule.
    std::string_view string(std::uint32_t offset) const;

    Result readEvent(std::uint32_t index, ProjectEvent& e);
    Result readParameter(std::unordered_set<std::string_view>& names, ProjectParameter& p);
    Result readLayer(std::uint32_t parameterCount, bool looping, ProjectLayer& l);
    // The block rules of an ADPCM layer left in the file, a run of blocks at a time.
    Result checkBlocksInFile(std::uint64_t at, std::uint32_t frames, int channels);
    Result readCurve(std::uint32_t parameterCount, GainCurve& c);
    Result readPoint(const CurvePoint* previous, CurvePoint& p);

    const std::uint8_t* d_;
    std::size_t size_;
    std::vector<SampleSpan>* spans_; // set: samples stay in the bytes, only their place is noted
    LoadFailure* why_;
    int fd_ = -1;                          // set: the sample data are read from this file
    std::vector<std::uint8_t> layerBytes_; // what was read of one layer's data
    std::uint32_t eventCount_ = 0, parameterCount_ = 0, layerCount_ = 0, curveCount_ = 0, pointCount_ = 0,
                  stringsSize_ = 0, dataSize_ = 0;
    Section events_{}, parameters_{}, layers_{}, curves_{}, points_{}, strings_{}, data_{};
    std::unordered_set<std::string_view> paths_;
    // The running totals: the next record of each kind and the next byte of sample data.
    std::uint64_t pi_ = 0, li_ = 0, ci_ = 0, qi_ = 0, si_ = 0;
};

Result Reader::readSections() {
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

    events_ = {header(kFieldEventsOffset), std::uint64_t(eventCount_) * kEventSize};
    parameters_ = {header(kFieldParametersOffset), std::uint64_t(parameterCount_) * kParameterSize};
    layers_ = {header(kFieldLayersOffset), std::uint64_t(layerCount_) * kLayerSize};
    curves_ = {header(kFieldCurvesOffset), std::uint64_t(curveCount_) * kCurveSize};
    points_ = {header(kFieldPointsOffset), std::uint64_t(pointCount_) * kPointSize};
    strings_ = {header(kFieldStringsOffset), stringsSize_};
    data_ = {header(kFieldDataOffset), dataSize_};
    return checkSections();
}

Result Reader::checkSections() const {
    const Section all[] = {events_, parameters_, layers_, curves_, points_, strings_, data_};
    const std::uint32_t fields[] = {kFieldEventsOffset, kFieldParametersOffset, kFieldLayersOffset, kFieldCurvesOffset,
                                    kFieldPointsOffset, kFieldStringsOffset,    kFieldDataOffset};
    Section used[7];
    int n = 0;
    for (int i = 0; i < 7; ++i) {
        const Section& s = all[i];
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
    const char* begin = reinterpret_cast<const char*>(d_ + strings_.offset + offset);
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
    const std::uint64_t at = events_.offset + std::uint64_t(index) * kEventSize;
    const std::uint8_t* r = d_ + at;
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
    const std::uint64_t at = parameters_.offset + pi_++ * kParameterSize;
    const std::uint8_t* q = d_ + at;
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

Result Reader::checkBlocksInFile(std::uint64_t at, std::uint32_t frames, int channels) {
    constexpr std::uint32_t kRunBlocks = 256;
    const std::uint64_t blockSize = adpcm::blockBytes(channels);
    for (std::uint64_t first = 0; first < frames; first += std::uint64_t(kRunBlocks) * adpcm::kBlockFrames) {
        const std::uint32_t n =
            std::uint32_t(std::min<std::uint64_t>(frames - first, kRunBlocks * adpcm::kBlockFrames));
        const std::uint64_t bytes = adpcm::dataBytes(n, channels);
        layerBytes_.resize(std::size_t(bytes));
        if (!readAt(fd_, at + first / adpcm::kBlockFrames * blockSize, std::size_t(bytes), layerBytes_.data()))
            return ERR_FILE_READ;
        if (!adpcm::blocksValid(layerBytes_.data(), n, channels))
            return fail("layer: an ADPCM block header or pad nibble is invalid", data_.offset + si_);
    }
    return OK;
}

Result Reader::readLayer(std::uint32_t parameterCount, bool looping, ProjectLayer& l) {
    const std::uint64_t at = layers_.offset + li_++ * kLayerSize;
    const std::uint8_t* q = d_ + at;
    const std::uint32_t firstCurve = readU32(q + kLayerFirstCurve), nCurves = readU32(q + kLayerCurveCount);
    const std::uint32_t channels = readU32(q + kLayerChannels), rate = readU32(q + kLayerSampleRate);
    const std::uint32_t encoding = readU32(q + kLayerEncoding);
    const std::uint32_t firstByte = readU32(q + kLayerFirstByte), nBytes = readU32(q + kLayerByteCount);
    const std::uint32_t frames = readU32(q + kLayerFrameCount);
    const float gain = readF32(q + kLayerGain);
    if (readU32(q + kLayerFlags) != 0) return fail("layer: flags not 0", at);
    if (firstCurve != ci_ || nCurves > limits::kMaxCurvesPerLayer || ci_ + nCurves > curveCount_)
        return fail("layer: curves do not follow the previous layer's or exceed 16", at);
    if (channels != 1 && channels != 2) return fail("layer: channels not 1 or 2", at);
    if (rate < limits::kMinSampleRate || rate > limits::kMaxSampleRate)
        return fail("layer: sample rate not in 8000..192000", at);
    if (frames < 1 || frames > limits::kMaxFramesPerLayer) return fail("layer: frame count not in 1..28800000", at);
    std::uint64_t expectedBytes = 0; // below 2^33: frames and channels are bounded
    if (encoding == std::uint32_t(SampleEncoding::Pcm16))
        expectedBytes = std::uint64_t(frames) * channels * 2;
    else if (encoding == std::uint32_t(SampleEncoding::ImaAdpcm))
        expectedBytes = adpcm::dataBytes(frames, int(channels));
    else
        return fail("layer: unknown encoding", at);
    if (nBytes != expectedBytes) return fail("layer: byteCount does not match frameCount and the encoding", at);
    if (firstByte != si_ || si_ + nBytes > dataSize_)
        return fail("layer: sample data do not follow the previous layer's or run past the section", at);
    if (!validGain(gain)) return fail("layer: gain not in 0..16", at);
    const std::uint64_t dataAt = data_.offset + si_;
    const std::uint8_t* s = d_ + dataAt;
    const bool inFile = fd_ >= 0 && looping; // played from the file as it is needed
    if (fd_ >= 0 && !inFile) {
        layerBytes_.resize(nBytes);
        if (!readAt(fd_, dataAt, nBytes, layerBytes_.data())) return ERR_FILE_READ;
        s = layerBytes_.data();
    }
    if (encoding == std::uint32_t(SampleEncoding::ImaAdpcm)) {
        if (inFile) {
            if (Result r = checkBlocksInFile(dataAt, frames, int(channels)); r != OK) return r;
        } else if (!adpcm::blocksValid(s, frames, int(channels))) {
            return fail("layer: an ADPCM block header or pad nibble is invalid", dataAt);
        }
    }
    l.channels = int(channels);
    l.sampleRate = int(rate);
    l.gain = gain;

    l.curves.resize(nCurves);
    for (GainCurve& c : l.curves)
        if (Result r = readCurve(parameterCount, c); r != OK) return r;

    l.encoding = SampleEncoding(encoding);
    if (spans_) spans_->push_back(SampleSpan{std::size_t(dataAt), std::size_t(nBytes)});
    if (spans_ && (fd_ < 0 || inFile)) {
        if (l.encoding == SampleEncoding::ImaAdpcm) l.frames = frames;
    } else if (l.encoding == SampleEncoding::ImaAdpcm) {
        l.frames = frames;
        l.blocks.assign(s, s + nBytes);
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
    si_ += nBytes;
    return OK;
}

Result Reader::readCurve(std::uint32_t parameterCount, GainCurve& c) {
    const std::uint64_t at = curves_.offset + ci_++ * kCurveSize;
    const std::uint8_t* k = d_ + at;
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
    const std::uint64_t at = points_.offset + qi_++ * kPointSize;
    const std::uint8_t* z = d_ + at;
    p.value = readF32(z + kPointValue);
    p.gain = readF32(z + kPointGain);
    if (!std::isfinite(p.value)) return fail("point: value not finite", at);
    if (!validGain(p.gain)) return fail("point: gain not in 0..16", at);
    if (previous && !(p.value > previous->value)) return fail("point: value not above the previous point's", at);
    return OK;
}

Result Reader::read(ProjectData* out) {
    if (Result r = checkHeader(d_, size_, size_, why_); r != OK) return r;
    if (Result r = readSections(); r != OK) return r;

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

Result checkHeader(const std::uint8_t* bytes, std::size_t available, std::uint64_t fileSize, LoadFailure* why) {
    if (fileSize > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);
    if (fileSize < kHeaderSize || available < kHeaderSize || !bytes)
        return fail(why, "file: shorter than the 80-byte header", 0);
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return fail(why, "header: not a sound project (magic)", 0);
    if (readU32(bytes + kFieldVersion) != kVersion)
        return fail(why, "header: a format version this engine does not read", kFieldVersion, ERR_FILE_VERSION);
    if (readU32(bytes + kFieldFileSize) != fileSize)
        return fail(why, "header: fileSize differs from the file's real size", kFieldFileSize);
    if (readU32(bytes + kFieldFlags) != 0) return fail(why, "header: flags not 0", kFieldFlags);
    if (readU32(bytes + kFieldReserved) != 0) return fail(why, "header: reserved field not 0", kFieldReserved);
    return OK;
}

Result readProject(const void* data, std::size_t size, ProjectData* out, LoadFailure* why) {
    if (!out || (!data && size != 0)) return ERR_INVALID_PARAM;
    if (size > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);
    if (!data) return fail(why, "file: shorter than the 80-byte header", 0);
    return Reader(static_cast<const std::uint8_t*>(data), size, nullptr, why).read(out);
}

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

    // The header first: a file that is not a project of this size is
    // refused before anything of its size is allocated or read.
    std::uint8_t head[kHeaderSize];
    const std::size_t headBytes = std::fread(head, 1, sizeof head, file.f);
    if (headBytes < sizeof head && std::ferror(file.f)) return ERR_FILE_READ;
    if (Result r = checkHeader(head, headBytes, size, why); r != OK) return r;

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

struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() { closeFile(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

} // namespace

Result readProjectStreaming(const char* path, ProjectData* out, std::vector<SampleSpan>* spans, int* fd,
                            LoadFailure* why) {
    if (!path || !out || !spans || !fd) return ERR_INVALID_PARAM;
    if constexpr (std::endian::native != std::endian::little) return ERR_UNSUPPORTED; // samples are little-endian
    if (Result r = lookAt(path); r != OK) return r;
    Descriptor file(openForReading(path));
    if (file.fd < 0) return ERR_FILE_READ;
    std::uint64_t size = 0;
    if (!regularFileSize(file.fd, &size)) return ERR_FILE_READ;
    if (size > limits::kMaxFileSize) return fail(why, "file: larger than 512 MiB", 0, ERR_FILE_TOOLARGE);

    std::uint8_t head[kHeaderSize];
    const bool whole = readAt(file.fd, 0, std::size_t(std::min<std::uint64_t>(size, kHeaderSize)), head);
    if (!whole) return ERR_FILE_READ;
    if (Result r = checkHeader(head, std::size_t(std::min<std::uint64_t>(size, kHeaderSize)), size, why); r != OK)
        return r;

    // Everything but the sample data is read into storage the size of the
    // file, so the records are found at their offsets; the data section's
    // pages are never written and cost no memory. Its bounds are only a
    // guess here: when they break the rules the whole file is read, and the
    // checks below refuse it.
    FileBytes bytes;
    if (!bytes.allocate(std::size_t(size), false)) return ERR_MEMORY;
    std::memcpy(bytes.data(), head, sizeof head);
    const std::uint64_t dataOffset = readU32(head + kFieldDataOffset), dataSize = readU32(head + kFieldDataSize);
    std::uint64_t skipFrom = size, skipTo = size;
    if (dataSize > 0 && dataOffset >= kHeaderSize && dataOffset + dataSize <= size) {
        skipFrom = dataOffset;
        skipTo = dataOffset + dataSize;
    }
    if (!readAt(file.fd, kHeaderSize, std::size_t(skipFrom - kHeaderSize), bytes.data() + kHeaderSize) ||
        !readAt(file.fd, skipTo, std::size_t(size - skipTo), bytes.data() + skipTo))
        return ERR_FILE_READ; // cut short while we read

    std::vector<SampleSpan> found;
    Reader reader(bytes.data(), bytes.size(), &found, why);
    reader.readSamplesFrom(file.fd);
    if (Result r = reader.read(out); r != OK) return r;
    *spans = std::move(found);
    *fd = std::exchange(file.fd, -1);
    return OK;
}

Result readProjectFile(const char* path, ProjectData* out, LoadFailure* why) {
    if (!path || !out) return ERR_INVALID_PARAM;
    FileBytes bytes;
    if (Result r = readProjectBytes(path, &bytes, why); r != OK) return r;
    return readProject(bytes.data(), bytes.size(), out, why);
}

} // namespace chime
