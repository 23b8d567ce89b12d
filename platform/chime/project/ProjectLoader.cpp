// ProjectLoader: checks and reads a sound project file. Order of work: the
// header, then every section's bounds, then the records in one pass with
// running totals, each value checked before it is used. Nothing is allocated
// before the counts behind it have been checked against the file's size.
#include "platform/chime/project/ProjectLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <new>
#include <string_view>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif
#include <unordered_set>
#include <utility>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/Format.h"

namespace chime {

namespace {

using namespace chime::format;

struct Section {
    std::uint64_t offset;
    std::uint64_t size;
};

bool finite(float f) { return std::isfinite(f); }
bool validGain(float g) { return std::isfinite(g) && g >= 0.0f && g <= limits::kMaxGain; }

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, std::vector<SampleSpan>* spans)
        : d_(data), size_(size), spans_(spans) {}

    Result read(ProjectData* out);

private:
    std::uint32_t header(std::uint32_t field) const { return readU32(d_ + field); }
    bool sectionsValid() const;
    // A string of the string block, or an empty view when the offset or the
    // string breaks a rule.
    std::string_view string(std::uint32_t offset) const;

    const std::uint8_t* d_;
    std::size_t size_;
    std::vector<SampleSpan>* spans_; // set: samples stay in the bytes, only their place is noted
    std::uint32_t eventCount_ = 0, parameterCount_ = 0, layerCount_ = 0, curveCount_ = 0, pointCount_ = 0,
                  stringsSize_ = 0, dataSize_ = 0;
    Section events_{}, parameters_{}, layers_{}, curves_{}, points_{}, strings_{}, data_{};
};

bool Reader::sectionsValid() const {
    Section all[] = {events_, parameters_, layers_, curves_, points_, strings_, data_};
    Section used[7];
    int n = 0;
    for (const Section& s : all) {
        if (s.size == 0) {
            if (s.offset != 0) return false;
            continue;
        }
        if (s.offset % 4 != 0 || s.offset < kHeaderSize) return false;
        if (s.offset + s.size > size_) return false; // both below 2^33: no overflow
        used[n++] = s;
    }
    for (int i = 1; i < n; ++i) // insertion sort by offset: at most seven sections
        for (int j = i; j > 0 && used[j - 1].offset > used[j].offset; --j) std::swap(used[j - 1], used[j]);
    for (int i = 1; i < n; ++i)
        if (used[i - 1].offset + used[i - 1].size > used[i].offset) return false;
    return true;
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

Result Reader::read(ProjectData* out) {
    if (size_ > limits::kMaxFileSize) return ERR_FILE_TOOLARGE;
    if (size_ < kHeaderSize) return ERR_FILE_BAD;
    if (std::memcmp(d_, kMagic, sizeof kMagic) != 0) return ERR_FILE_BAD;
    if (header(kFieldVersion) != kVersion) return ERR_FILE_VERSION;
    if (header(kFieldFileSize) != size_) return ERR_FILE_BAD;
    if (header(kFieldFlags) != 0 || header(kFieldReserved) != 0) return ERR_FILE_BAD;

    eventCount_ = header(kFieldEventCount);
    parameterCount_ = header(kFieldParameterCount);
    layerCount_ = header(kFieldLayerCount);
    curveCount_ = header(kFieldCurveCount);
    pointCount_ = header(kFieldPointCount);
    stringsSize_ = header(kFieldStringsSize);
    dataSize_ = header(kFieldDataSize);
    if (eventCount_ > limits::kMaxEvents) return ERR_FILE_BAD;
    if (parameterCount_ > std::uint64_t(eventCount_) * limits::kMaxParametersPerEvent) return ERR_FILE_BAD;
    if (layerCount_ > std::uint64_t(eventCount_) * limits::kMaxLayersPerEvent) return ERR_FILE_BAD;
    if (curveCount_ > std::uint64_t(layerCount_) * limits::kMaxCurvesPerLayer) return ERR_FILE_BAD;
    if (pointCount_ > std::uint64_t(curveCount_) * limits::kMaxPointsPerCurve) return ERR_FILE_BAD;
    if (stringsSize_ > kMaxStringsSize) return ERR_FILE_BAD;

    events_ = {header(kFieldEventsOffset), std::uint64_t(eventCount_) * kEventSize};
    parameters_ = {header(kFieldParametersOffset), std::uint64_t(parameterCount_) * kParameterSize};
    layers_ = {header(kFieldLayersOffset), std::uint64_t(layerCount_) * kLayerSize};
    curves_ = {header(kFieldCurvesOffset), std::uint64_t(curveCount_) * kCurveSize};
    points_ = {header(kFieldPointsOffset), std::uint64_t(pointCount_) * kPointSize};
    strings_ = {header(kFieldStringsOffset), stringsSize_};
    data_ = {header(kFieldDataOffset), dataSize_};
    if (!sectionsValid()) return ERR_FILE_BAD;

    // Every count now fits its section, and every section fits the file.
    ProjectData project;
    project.events.resize(eventCount_);
    std::unordered_set<std::string_view> paths;
    std::uint64_t pi = 0, li = 0, ci = 0, qi = 0, si = 0;
    for (std::uint32_t ei = 0; ei < eventCount_; ++ei) {
        const std::uint8_t* r = d_ + events_.offset + std::uint64_t(ei) * kEventSize;
        ProjectEvent& e = project.events[ei];
        std::string_view path = string(readU32(r + 0));
        if (path.empty() || !paths.insert(path).second) return ERR_FILE_BAD;
        const std::uint32_t flags = readU32(r + 4);
        if ((flags & ~kEventLooping) != 0) return ERR_FILE_BAD;
        const std::uint32_t firstParameter = readU32(r + 8), nParameters = readU32(r + 12);
        const std::uint32_t firstLayer = readU32(r + 16), nLayers = readU32(r + 20);
        const float volume = readF32(r + 24);
        if (readU32(r + 28) != 0) return ERR_FILE_BAD;
        if (firstParameter != pi || nParameters > limits::kMaxParametersPerEvent || pi + nParameters > parameterCount_)
            return ERR_FILE_BAD;
        if (firstLayer != li || nLayers < 1 || nLayers > limits::kMaxLayersPerEvent || li + nLayers > layerCount_)
            return ERR_FILE_BAD;
        if (!validGain(volume)) return ERR_FILE_BAD;
        e.path.assign(path);
        e.looping = (flags & kEventLooping) != 0;
        e.volume = volume;

        e.parameters.resize(nParameters);
        std::unordered_set<std::string_view> names;
        for (std::uint32_t k = 0; k < nParameters; ++k, ++pi) {
            const std::uint8_t* q = d_ + parameters_.offset + pi * kParameterSize;
            std::string_view name = string(readU32(q + 0));
            if (name.empty() || !names.insert(name).second) return ERR_FILE_BAD;
            ProjectParameter& p = e.parameters[k];
            p.name.assign(name);
            p.minimum = readF32(q + 4);
            p.maximum = readF32(q + 8);
            p.initial = readF32(q + 12);
            if (!finite(p.minimum) || !finite(p.maximum) || !(p.minimum < p.maximum) || !finite(p.initial))
                return ERR_FILE_BAD;
        }

        e.layers.resize(nLayers);
        for (std::uint32_t k = 0; k < nLayers; ++k, ++li) {
            const std::uint8_t* q = d_ + layers_.offset + li * kLayerSize;
            ProjectLayer& l = e.layers[k];
            const std::uint32_t firstCurve = readU32(q + kLayerFirstCurve), nCurves = readU32(q + kLayerCurveCount);
            const std::uint32_t channels = readU32(q + kLayerChannels), rate = readU32(q + kLayerSampleRate);
            const std::uint32_t encoding = readU32(q + kLayerEncoding);
            const std::uint32_t firstByte = readU32(q + kLayerFirstByte), nBytes = readU32(q + kLayerByteCount);
            const std::uint32_t frames = readU32(q + kLayerFrameCount);
            const float gain = readF32(q + kLayerGain);
            if (readU32(q + kLayerFlags) != 0) return ERR_FILE_BAD;
            if (firstCurve != ci || nCurves > limits::kMaxCurvesPerLayer || ci + nCurves > curveCount_)
                return ERR_FILE_BAD;
            if (channels != 1 && channels != 2) return ERR_FILE_BAD;
            if (rate < limits::kMinSampleRate || rate > limits::kMaxSampleRate) return ERR_FILE_BAD;
            if (frames < 1 || frames > limits::kMaxFramesPerLayer) return ERR_FILE_BAD;
            std::uint64_t expectedBytes = 0; // below 2^33: frames and channels are bounded
            if (encoding == std::uint32_t(SampleEncoding::Pcm16))
                expectedBytes = std::uint64_t(frames) * channels * 2;
            else if (encoding == std::uint32_t(SampleEncoding::ImaAdpcm))
                expectedBytes = adpcm::dataBytes(frames, int(channels));
            else
                return ERR_FILE_BAD;
            if (nBytes != expectedBytes || firstByte != si || si + nBytes > dataSize_) return ERR_FILE_BAD;
            if (!validGain(gain)) return ERR_FILE_BAD;
            const std::uint8_t* s = d_ + data_.offset + si;
            if (encoding == std::uint32_t(SampleEncoding::ImaAdpcm) && !adpcm::blocksValid(s, frames, int(channels)))
                return ERR_FILE_BAD;
            l.channels = int(channels);
            l.sampleRate = int(rate);
            l.gain = gain;

            l.curves.resize(nCurves);
            for (std::uint32_t c = 0; c < nCurves; ++c, ++ci) {
                const std::uint8_t* k2 = d_ + curves_.offset + ci * kCurveSize;
                GainCurve& curve = l.curves[c];
                const std::uint32_t parameter = readU32(k2 + 0);
                const std::uint32_t firstPoint = readU32(k2 + 4), nPoints = readU32(k2 + 8);
                if (readU32(k2 + 12) != 0) return ERR_FILE_BAD;
                if (parameter >= nParameters) return ERR_FILE_BAD;
                if (firstPoint != qi || nPoints < 1 || nPoints > limits::kMaxPointsPerCurve ||
                    qi + nPoints > pointCount_)
                    return ERR_FILE_BAD;
                curve.parameter = int(parameter);
                curve.points.resize(nPoints);
                for (std::uint32_t z = 0; z < nPoints; ++z, ++qi) {
                    const std::uint8_t* pt = d_ + points_.offset + qi * kPointSize;
                    CurvePoint& p = curve.points[z];
                    p.value = readF32(pt + 0);
                    p.gain = readF32(pt + 4);
                    if (!finite(p.value) || !validGain(p.gain)) return ERR_FILE_BAD;
                    if (z > 0 && !(p.value > curve.points[z - 1].value)) return ERR_FILE_BAD;
                }
            }

            l.encoding = SampleEncoding(encoding);
            if (spans_) {
                spans_->push_back(SampleSpan{std::size_t(data_.offset + si), std::size_t(nBytes)});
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
            si += nBytes;
        }
    }
    if (pi != parameterCount_ || li != layerCount_ || ci != curveCount_ || qi != pointCount_ || si != dataSize_)
        return ERR_FILE_BAD;
    *out = std::move(project);
    return OK;
}

} // namespace

Result readProject(const void* data, std::size_t size, ProjectData* out) {
    if (!out || (!data && size != 0)) return ERR_INVALID_PARAM;
    if (!data) return ERR_FILE_BAD;
    return Reader(static_cast<const std::uint8_t*>(data), size, nullptr).read(out);
}

FileBytes::~FileBytes() { free(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        free();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

bool FileBytes::allocate(std::size_t bytes) {
    free();
    if (bytes == 0) return true;
    const std::size_t length = (bytes + 4095) & ~std::size_t(4095);
#ifdef _WIN32
    // Windows has no mmap: whole pages, zeroed, straight from the system all the same.
    void* p = ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) return false;
#else
#ifdef MAP_POPULATE
    constexpr int kPopulate = MAP_POPULATE; // Linux: fault every page in now, in one call
#else
    constexpr int kPopulate = 0;
#endif
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kPopulate, -1, 0);
    if (p == MAP_FAILED) return false;
#endif
    base_ = p;
    size_ = bytes;
    mapped_ = length;
    return true;
}

void FileBytes::free() {
#ifdef _WIN32
    if (base_) ::VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_) ::munmap(base_, mapped_);
#endif
    base_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

Result readProjectInPlace(const FileBytes& bytes, ProjectData* out, std::vector<SampleSpan>* spans) {
    if (!out || !spans) return ERR_INVALID_PARAM;
    if constexpr (std::endian::native != std::endian::little) return ERR_UNSUPPORTED; // samples are little-endian
    if (!bytes.data()) return ERR_FILE_BAD;
    std::vector<SampleSpan> found;
    const Result r = Reader(bytes.data(), bytes.size(), &found).read(out);
    if (r == OK) *spans = std::move(found);
    return r;
}

Result readFileBytes(const char* path, FileBytes* out) {
    if (!path || !out) return ERR_INVALID_PARAM;
    std::error_code ec;
    const std::filesystem::path p(path);
    const auto status = std::filesystem::status(p, ec);
    if (!std::filesystem::exists(status)) return ERR_FILE_NOTFOUND;
    if (!std::filesystem::is_regular_file(status)) return ERR_FILE_READ;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec) return ERR_FILE_READ;
    if (size > limits::kMaxFileSize) return ERR_FILE_TOOLARGE;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return ERR_FILE_READ;
    FileBytes bytes;
    if (!bytes.allocate(std::size_t(size))) {
        std::fclose(f);
        return ERR_MEMORY;
    }
    const std::size_t got = size ? std::fread(bytes.data(), 1, std::size_t(size), f) : 0;
    const bool grew = std::fgetc(f) != EOF; // the file changed size while we read
    std::fclose(f);
    if (got != std::size_t(size) || grew) return ERR_FILE_READ;
    *out = std::move(bytes);
    return OK;
}

Result readProjectFile(const char* path, ProjectData* out) {
    if (!path || !out) return ERR_INVALID_PARAM;
    FileBytes bytes;
    if (Result r = readFileBytes(path, &bytes); r != OK) return r;
    return readProject(bytes.data(), bytes.size(), out);
}

} // namespace chime
