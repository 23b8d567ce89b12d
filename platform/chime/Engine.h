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

// Handles. An instance's Event handle, and for an event with parameters the
// block of its parameters' handles, come from pools of their own and go
// back when the instance ends; a handle given back answers
// ERR_INVALID_HANDLE. The pools hand out the oldest given back first, so a
// stale Event handle is refused until kEventHandles - kMaxInstances (2^16)
// more instances have been fetched, whatever slots they take, and a stale
// parameter handle until kParameterBlocks - kMaxInstances more instances of
// events with parameters have. Handles are pointers: once its storage is
// handed out again, an old pointer names the new instance.
constexpr int kEventHandles = 65536 + kMaxInstances;
constexpr int kParameterBlocks = 4 * kMaxInstances;

struct ParameterBlock {
    EventParameter parameters[kMaxParameters];
};

// A ring of the indices of a pool's free members, oldest given back first.
class FreeRing {
public:
    explicit FreeRing(int size) : ring_(new int[std::size_t(size)]), size_(size), count_(size) {
        for (int i = 0; i < size; ++i) ring_[std::size_t(i)] = i;
    }
    int take() { // -1 when none is free
        if (count_ == 0) return -1;
        const int i = ring_[std::size_t(head_)];
        head_ = (head_ + 1) % size_;
        --count_;
        return i;
    }
    void giveBack(int i) {
        ring_[std::size_t((head_ + count_) % size_)] = i;
        ++count_;
    }

private:
    std::unique_ptr<int[]> ring_;
    int size_, head_ = 0, count_;
};

// One slot of the instance pool.
struct InstanceSlot {
    enum class State { Free, Fetched, Playing };
    State state = State::Free;
    const RtEvent* event = nullptr;
    std::uint64_t fetchOrder = 0;
    float values[kMaxParameters] = {};
    bool resend = false;                  // a parameter write was lost to a full queue
    bool stopping = false;                // a stop was sent; the mixer has not yet reported the end
    bool restart = false;                 // started again while stopping: start anew at the end
    StreamRing* streams[kMaxLayers] = {}; // the rings of a playing instance's streamed layers
    Event* handle = nullptr;              // the instance's handle, while it is fetched or playing
    ParameterBlock* parameters = nullptr; // its parameters' handles, for an event with parameters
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
    FreeRing freeSlots{kMaxInstances}; // oldest freed first
    std::unique_ptr<Event[]> eventHandles;
    FreeRing freeEventHandles{kEventHandles};
    std::unique_ptr<ParameterBlock[]> parameterBlocks;
    FreeRing freeParameterBlocks{kParameterBlocks};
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

    void bind(int slot);     // the slot's instance gets its handles
    void freeSlot(int slot); // and gives them back
    InstanceSlot* liveSlot(const Event* e);
    InstanceSlot* liveSlot(const EventParameter* p);
    bool sendParameter(int slot, int index);
};

} // namespace chime::detail
