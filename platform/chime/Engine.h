// Engine: the game-thread side of Chime behind the System and EventSystem
// facades — the settings, the output device, the loaded projects, the pool of
// event instances and the mixer it feeds. Internal; include Chime.h instead.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "platform/chime/Chime.h"
#include "platform/chime/Device.h"
#include "platform/chime/LateBytes.h"
#include "platform/chime/mix/Mixer.h"
#include "platform/chime/mix/Runtime.h"
#include "platform/chime/mix/Filling.h"
#include "platform/chime/mix/Streamer.h"

namespace chime::detail {

// Spans the game's update makes where there is no reader thread: the
// frame's share of every playing stream, more while they fill at a start.
constexpr int kFrameSpans = 64;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// How many handle sets each slot cycles through. A handle names its slot and
// the slot's generation when it was handed out; once the slot has been taken
// again the handle reads ERR_INVALID_HANDLE. Slots are reused oldest-freed
// first, so a stale handle could only alias a new instance after its slot has
// been taken kHandleGenerations more times: some thousands of fetches.
constexpr int kHandleGenerations = 4;

struct HandleSet {
    Event event;
    EventParameter parameters[kMaxParameters];
};

// One slot of the instance pool. The handles inside have fixed addresses for
// the engine's life, so a stale handle reads a slot, never freed memory.
struct InstanceSlot {
    enum class State { Free, Fetched, Playing };
    State state = State::Free;
    std::uint32_t generation = 0; // counts the times the slot was taken
    const RtEvent* event = nullptr;
    std::uint64_t fetchOrder = 0;
    float values[kMaxParameters] = {};
    bool resend = false;                  // a parameter write was lost to a full queue
    bool stopping = false;                // a stop was sent; the mixer has not yet reported the end
    bool restart = false;                 // started again while stopping: start anew at the end
    StreamRing* streams[kMaxLayers] = {}; // the rings of a playing instance's streamed layers
    HandleSet handles[kHandleGenerations];
    HandleSet& current() { return handles[generation % kHandleGenerations]; }
};

// A path's event with what its limits need to remember (game thread only).
struct EventEntry {
    const RtEvent* event = nullptr;
    bool given = false;          // an instance was handed out at least once
    std::uint64_t lastGiven = 0; // the mixer's frame clock then
};

struct Engine {
    Engine();
    ~Engine();

    // Settings made before init.
    OutputType output = OUTPUTTYPE_AUTODETECT;
    SpeakerMode speakerMode = SPEAKERMODE_STEREO;
    unsigned bufferLength = 512;
    int bufferCount = 4;
    int sampleRate = 48000;
    SoundFormat format = SOUND_FORMAT_PCMFLOAT;
    int outputChannels = 0;
    int maxInputChannels = 2; // a project's layers are mono or stereo
    Resampler resampler = DSP_RESAMPLER_LINEAR;

    bool initialised = false;
    DeviceFormat obtained;
    std::unique_ptr<Device> device;     // from the factory (drivers, AUTODETECT output)
    std::unique_ptr<Device> nullDevice; // NOSOUND output
    Device* openDevice = nullptr;       // the one that is open, if any
    std::unique_ptr<Mixer> mixer;
    // Who says which bytes of a project file come after its load, and when.
    std::shared_ptr<LateBytesSource> lateBytes;
    std::size_t lateLeft = 0; // late layers of the loaded projects still to check
    bool lateAllGood = true;

    std::vector<std::unique_ptr<ProjectRuntime>> projects;
    std::vector<std::unique_ptr<EventProject>> projectHandles;
    std::unordered_map<std::string, EventEntry, StringHash, std::equal_to<>> eventsByPath;
    // After the projects: it reads their layers, so it ends first.
    std::unique_ptr<Streamer> streamer;
    int offlineBlock = kChunkFrames; // frames rendered offline between the rings' top-ups

    std::unique_ptr<InstanceSlot[]> slots;
    // Free slots, oldest-freed first: a ring of kMaxInstances.
    std::unique_ptr<int[]> freeRing;
    int freeHead = 0;
    int freeCount = 0;
    std::vector<int> resendSlots;
    std::uint64_t nextFetch = 0;
    unsigned long long commandsDropped = 0;
    unsigned long long instancesRefused = 0;

    System system;
    EventSystem eventSystem;

    // Bodies of the facade calls that need the engine's insides.
    Result init(int maxChannels, unsigned flags, void* extra, unsigned eventFlags);
    Result addProject(ProjectData&& data, EventProject** project, FileBytes&& file = {},
                      std::vector<SampleSpan>&& spans = {}, int streamFd = -1);
    Result getEvent(const char* path, unsigned mode, Event** event);
    bool admit(const EventEntry& entry);
    bool giveWay(int slot);
    Result start(int slot);
    bool sendStart(int slot);
    void ended(int slot);
    Result stop(int slot);
    Result setValue(int slot, int index, float value);
    Result update();
    // Once a project's late bytes are in, checks one late layer (LateBytes.h).
    void admitLateLayer();
    void shutdown();

    int takeFreeSlot(); // -1 when none is free
    void freeSlot(int slot);
    InstanceSlot* liveSlot(const Event* e);
    InstanceSlot* liveSlot(const EventParameter* p);
    bool sendParameter(int slot, int index);
};

} // namespace chime::detail
