// Stub: placeholder bodies while the engine is written; every call fails.
#include <atomic>
#include "platform/chime/Chime.h"
#include "platform/chime/Device.h"

namespace chime {
namespace detail {
// Links Chime's interface without making sound: creating and releasing the event system, fetching
// its System and reading the version work, while the other engine calls return ERR_UNSUPPORTED.
// One Engine holds both the System and the EventSystem by value, and each points back to it, so a
// single allocation backs both handles and a single delete ends them. DeviceSeam.cpp defines some
// of the same functions, so a program can link only one of the two files.
struct Engine {
    // Both constructors only store the pointer, so passing this while the engine is still being
    // built is allowed.
    Engine() : system(this), eventSystem(this) {}
    System system;
    EventSystem eventSystem;
};
struct ProjectRuntime {};
} // namespace detail

namespace {
// Empty means no override. An override of 0 still counts as set, because value_or looks at
// presence and not at the number.
std::optional<unsigned> g_version;
DeviceFactory g_factory;
}

// The enumerator's value is not the channel count: SPEAKERMODE_QUAD is 3 but gives 4. Stereo, RAW,
// MAX and unknown numbers share the default.
int speakerModeChannels(SpeakerMode mode) {
    switch (mode) {
    case SPEAKERMODE_MONO: return 1;
    case SPEAKERMODE_QUAD: return 4;
    case SPEAKERMODE_SURROUND: return 5;
    case SPEAKERMODE_5POINT1: return 6;
    case SPEAKERMODE_7POINT1: return 8;
    default: return 2;
    }
}

void setDeviceFactoryForTesting(DeviceFactory factory) { g_factory = std::move(factory); }
void setVersionForTesting(std::optional<unsigned> version) { g_version = version; }
std::unique_ptr<Device> createSdlDevice() { return nullptr; }
std::unique_ptr<Device> createNullDevice() { return nullptr; }

// The null check comes before the allocation, so a refused call leaks nothing. The caller gets the
// address of a member inside the Engine, so it must end it through release and never delete it.
Result EventSystem_Create(EventSystem** es) {
    if (!es) return ERR_INVALID_PARAM;
    *es = &(new detail::Engine)->eventSystem;
    return OK;
}
Result EventSystem::getSystemObject(System** s) { if (!s) return ERR_INVALID_PARAM; *s = &engine_->system; return OK; }
// Returns code 18 and not 58, so a caller that retries in stereo on ERR_OUTPUT_CREATEBUFFER does
// not take that path here.
Result EventSystem::init(int, unsigned, void*, unsigned) { return ERR_UNSUPPORTED; }
Result EventSystem::load(const char*, void*, EventProject**) { return ERR_UNSUPPORTED; }
Result EventSystem::loadMemory(const void*, std::size_t, EventProject**) { return ERR_UNSUPPORTED; }
Result EventSystem::getEvent(const char*, unsigned, Event**) { return ERR_UNSUPPORTED; }
Result EventSystem::update() { return ERR_UNSUPPORTED; }
// Deleting the engine also destroys the EventSystem this runs on, so nothing after the delete may
// touch a member. The System from getSystemObject dangles too.
Result EventSystem::release() { delete engine_; return OK; }
Result System::getVersion(unsigned* v) { if (!v) return ERR_INVALID_PARAM; *v = g_version.value_or(kVersion); return OK; }
Result System::getNumDrivers(int*) { return ERR_UNSUPPORTED; }
Result System::getDriverCaps(int, unsigned*, int*, int*, SpeakerMode*) { return ERR_UNSUPPORTED; }
Result System::getDriverInfo(int, char*, int, Guid*) { return ERR_UNSUPPORTED; }
Result System::setOutput(OutputType) { return ERR_UNSUPPORTED; }
Result System::setSpeakerMode(SpeakerMode) { return ERR_UNSUPPORTED; }
Result System::setDSPBufferSize(unsigned, int) { return ERR_UNSUPPORTED; }
Result System::setSoftwareFormat(int, SoundFormat, int, int, Resampler) { return ERR_UNSUPPORTED; }
Result System::getOutput(OutputType*) { return ERR_UNSUPPORTED; }
Result System::getSpeakerMode(SpeakerMode*) { return ERR_UNSUPPORTED; }
Result System::getObtainedFormat(int*, int*, int*) { return ERR_UNSUPPORTED; }
Result System::renderOffline(float*, int) { return ERR_UNSUPPORTED; }
Result System::getStats(MixStats*) { return ERR_UNSUPPORTED; }
Result EventParameter::setValue(float) { return ERR_UNSUPPORTED; }
Result EventParameter::getValue(float*) { return ERR_UNSUPPORTED; }
Result EventParameter::getRange(float*, float*) { return ERR_UNSUPPORTED; }
Result EventParameter::getName(const char**) { return ERR_UNSUPPORTED; }
Result Event::start() { return ERR_UNSUPPORTED; }
Result Event::stop() { return ERR_UNSUPPORTED; }
Result Event::getParameter(const char*, EventParameter**) { return ERR_UNSUPPORTED; }
Result Event::getParameterByIndex(int, EventParameter**) { return ERR_UNSUPPORTED; }
Result Event::getNumParameters(int*) { return ERR_UNSUPPORTED; }
Result Event::getPlaying(bool*) { return ERR_UNSUPPORTED; }
Result Event::getPath(const char**) { return ERR_UNSUPPORTED; }
Result EventProject::getNumEvents(int*) { return ERR_UNSUPPORTED; }
Result EventProject::getEventPath(int, const char**) { return ERR_UNSUPPORTED; }
} // namespace chime
