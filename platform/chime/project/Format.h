// Format: the byte layout of a sound project file, shared by the writer and
// the loader (docs/sound-project-format.md is the reader's description).
#pragma once
#include <cstdint>
#include <cstring>

namespace chime::format {

constexpr char kMagic[8] = {'C', 'H', 'I', 'M', 'E', 'P', 'R', 'J'};
constexpr std::uint32_t kVersion = 4;
constexpr std::uint32_t kHeaderSize = 80;
constexpr std::uint32_t kEventSize = 40;
constexpr std::uint32_t kParameterSize = 16;
constexpr std::uint32_t kLayerSize = 48;
constexpr std::uint32_t kCurveSize = 16;
constexpr std::uint32_t kPointSize = 8;
constexpr std::uint32_t kMaxStringsSize = 1024 * 1024;
constexpr std::uint32_t kEventLooping = 0x1;
constexpr std::uint32_t kEventStealOldest = 0x2; // at its instance limit the oldest instance gives way

// Event field offsets.
enum EventField : std::uint32_t {
    kEventPath = 0,
    kEventFlags = 4,
    kEventFirstParameter = 8,
    kEventParameterCount = 12,
    kEventFirstLayer = 16,
    kEventLayerCount = 20,
    kEventVolume = 24,
    kEventMaxInstances = 28,
    kEventMinIntervalMs = 32,
    kEventReserved = 36,
};

// Parameter field offsets.
enum ParameterField : std::uint32_t {
    kParameterName = 0,
    kParameterMinimum = 4,
    kParameterMaximum = 8,
    kParameterInitial = 12,
};

// Layer field offsets.
enum LayerField : std::uint32_t {
    kLayerFirstCurve = 0,
    kLayerCurveCount = 4,
    kLayerChannels = 8,
    kLayerSampleRate = 12,
    kLayerEncoding = 16,
    kLayerFirstByte = 20,
    kLayerByteCount = 24,
    kLayerFrameCount = 28,
    kLayerGain = 32,
    kLayerFlags = 36,
    kLayerLeadFrames = 40, // Ogg Vorbis: frames of the stream before the layer's first
    kLayerTailFrames = 44, // Ogg Vorbis: frames of the stream after the layer's last
};

// Curve field offsets.
enum CurveField : std::uint32_t {
    kCurveParameter = 0,
    kCurveFirstPoint = 4,
    kCurvePointCount = 8,
    kCurveReserved = 12,
};

// Point field offsets.
enum PointField : std::uint32_t {
    kPointValue = 0,
    kPointGain = 4,
};

// Header field offsets.
enum HeaderField : std::uint32_t {
    kFieldVersion = 8,
    kFieldFileSize = 12,
    kFieldEventCount = 16,
    kFieldEventsOffset = 20,
    kFieldParameterCount = 24,
    kFieldParametersOffset = 28,
    kFieldLayerCount = 32,
    kFieldLayersOffset = 36,
    kFieldCurveCount = 40,
    kFieldCurvesOffset = 44,
    kFieldPointCount = 48,
    kFieldPointsOffset = 52,
    kFieldStringsSize = 56,
    kFieldStringsOffset = 60,
    kFieldDataSize = 64, // bytes of sample data, all layers
    kFieldDataOffset = 68,
    kFieldFlags = 72,
    kFieldReserved = 76,
};

// Little-endian access that is safe at any alignment.
inline std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline float readF32(const std::uint8_t* p) {
    std::uint32_t bits = readU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void writeU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
inline void writeF32(std::uint8_t* p, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    writeU32(p, bits);
}

} // namespace chime::format
