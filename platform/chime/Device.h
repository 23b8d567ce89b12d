// Device: the output device under Chime's mixer, and the seam through which
// tests fake what a real device cannot be made to answer.
//
// The engine asks its Device for the driver list (count, names, caps,
// preferred speaker mode) and opens it with a mix function that the device
// calls from its own thread whenever it wants samples. Three kinds exist:
//   createSdlDevice()   SDL2's audio devices (the default): SDL_InitSubSystem
//                       on creation, SDL_OpenAudioDevice with a callback on open.
//   createNullDevice()  no driver at all (count 0); open starts a timer
//                       thread that mixes in real time into a scratch buffer.
//                       The engine uses it for OUTPUTTYPE_NOSOUND.
//   your own            a test's fake: any driver count, names ("SigmaTel ..."),
//                       caps, speaker modes, and open() results (58 first...).
//
// The seam:
//   setDeviceFactoryForTesting(f)  EventSystem_Create calls f() for its device
//                                  from now on; an empty function restores SDL.
//   setVersionForTesting(v)        System::getVersion reports *v; nullopt
//                                  restores kVersion.
// Both are process-wide; set them before EventSystem_Create, from one thread,
// and reset them at the end of the test.
//
// Contract for a Device's open(): on OK the device may call mix(user, out,
// frames, channels) from any one thread at a time, with any frames >= 1 and
// the channels it reported in `obtained`, until close() returns; after close()
// returns it never calls mix again. open() may fail with any Result; the
// engine passes the code on from EventSystem::init (58 means "try stereo").
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "platform/chime/Result.h"
#include "platform/chime/Types.h"

namespace chime {

struct DriverInfo {
    std::string name;
    unsigned caps = CAPS_NONE;
    int minFrequency = 8000;
    int maxFrequency = 192000;
    SpeakerMode speakerMode = SPEAKERMODE_STEREO; // the driver's preferred layout
    Guid guid{};
};

struct DeviceFormat {
    int sampleRate = 48000;
    int channels = 2;
    int bufferFrames = 512; // frames per device buffer (SDL's "samples")
};

// Fills `frames` frames of interleaved float samples with `channels` each.
using MixFunction = void (*)(void* user, float* out, int frames, int channels);

class Device {
public:
    virtual ~Device() = default;
    virtual int driverCount() = 0;
    [[nodiscard]] virtual Result driverInfo(int id, DriverInfo* info) = 0; // ERR_OUTPUT_NODRIVERS for a bad id
    // Opens driver `driver` (0 = the first/default). Fills *obtained with
    // what the device really gives. Not called again before close().
    [[nodiscard]] virtual Result open(int driver, const DeviceFormat& wanted, MixFunction mix, void* user,
                                      DeviceFormat* obtained) = 0;
    virtual void close() = 0; // safe when not open
};

std::unique_ptr<Device> createSdlDevice();
std::unique_ptr<Device> createNullDevice();

// For a thread of the program's own (not SDL's, not the engine's) that made
// or started the engine, called last thing before it ends: what SDL keeps
// for that thread (its error text) goes with it instead of being left behind.
void releaseThreadState();

// Whether the engine may be made, set up and loaded on a thread of the
// program's own and then used from another (the game's): not on Windows,
// whose audio start-up belongs to the thread that then uses it, nor in a
// browser page without threads. One file a platform (device/StartThread*.cpp).
bool startsOnAnotherThread();

using DeviceFactory = std::function<std::unique_ptr<Device>()>;
void setDeviceFactoryForTesting(DeviceFactory factory);
void setVersionForTesting(std::optional<unsigned> version);

} // namespace chime
