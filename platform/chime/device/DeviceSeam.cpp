// DeviceSeam: the process-wide device factory, version override and late-bytes
// source that tests set, and the speaker-mode channel counts.
#include "platform/chime/device/DeviceSeam.h"

namespace chime {

namespace {
// A function-local static is built on first use, so a setter called during another file's static
// initialisation still finds it constructed.
DeviceFactory& factory() {
    static DeviceFactory f;
    return f;
}
std::optional<unsigned>& versionOverride() {
    static std::optional<unsigned> v;
    return v;
}
std::shared_ptr<LateBytesSource>& lateBytesOverride() {
    static std::shared_ptr<LateBytesSource> s;
    return s;
}
} // namespace

void setDeviceFactoryForTesting(DeviceFactory f) { factory() = std::move(f); }
void setVersionForTesting(std::optional<unsigned> version) { versionOverride() = version; }
void setLateBytesSourceForTesting(std::shared_ptr<LateBytesSource> source) { lateBytesOverride() = std::move(source); }

int speakerModeChannels(SpeakerMode mode) {
    switch (mode) {
        case SPEAKERMODE_MONO:
            return 1;
        case SPEAKERMODE_QUAD:
            return 4;
        case SPEAKERMODE_SURROUND:
            return 5;
        case SPEAKERMODE_5POINT1:
            return 6;
        case SPEAKERMODE_7POINT1:
            return 8;
        // Stereo itself lands here too, along with SPEAKERMODE_MAX.
        default:
            return 2;
    }
}

namespace detail {

std::shared_ptr<LateBytesSource> makeLateBytesSource() {
    // While an override is set, every call hands out the same shared object, so its state is
    // common to all callers.
    if (lateBytesOverride()) return lateBytesOverride();
    return createLateBytesSource();
}

std::unique_ptr<Device> makeDevice() {
    std::unique_ptr<Device> d;
    if (factory()) d = factory()();
    // A factory that returns null also ends up here, so a test cannot stand for a missing device
    // that way.
    if (!d) d = createSdlDevice();
    return d;
}

// An override of 0 is still reported, since only an unset optional falls back to kVersion.
unsigned reportedVersion() { return versionOverride().value_or(kVersion); }

Guid guidFromName(const std::string& name) {
    // Two FNV-1a hashes with different offsets fill the 16 bytes.
    std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    // Read as unsigned char, bytes above 0x7f are not sign-extended into the hash's upper bits.
    for (unsigned char c : name) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull;
    }
    Guid g{};
    for (int i = 0; i < 8; ++i) {
        // Shifts put the low byte first whatever the machine's byte order: a hash ending in 0x2325
        // gives data[0] = 0x25, data[1] = 0x23.
        g.data[i] = std::uint8_t(a >> (8 * i));
        g.data[8 + i] = std::uint8_t(b >> (8 * i));
    }
    return g;
}

} // namespace detail
} // namespace chime
