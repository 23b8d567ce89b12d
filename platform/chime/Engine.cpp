// Engine: the bodies of the System, EventSystem, EventProject, Event and
// EventParameter calls — settings, device start-up, project loading, the
// instance pool and the commands it sends to the mixer.
//
// Sections: [create/release] [system] [init] [projects] [instances] [update]
#include "platform/chime/Engine.h"

#include <SDL2/SDL_log.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include "platform/chime/device/DeviceSeam.h"
#include "platform/chime/project/ProjectLoader.h"

namespace chime {

using detail::Engine;
using detail::InstanceSlot;

// == [create/release] ==========================================================

namespace detail {

Engine::Engine()
    : device(makeDevice()), lateBytes(makeLateBytesSource()), slots(new InstanceSlot[kMaxInstances]),
      eventHandles(new Event[kEventHandles]), parameterBlocks(new ParameterBlock[kParameterBlocks]), system(this),
      eventSystem(this) {
    resendSlots.reserve(kMaxInstances);
    for (int i = 0; i < kEventHandles; ++i) eventHandles[i].engine_ = this;
    for (int b = 0; b < kParameterBlocks; ++b)
        for (int k = 0; k < kMaxParameters; ++k) parameterBlocks[b].parameters[k].index_ = k;
}

void Engine::bind(int id) {
    InstanceSlot& s = slots[id];
    // Every slot's instance holds at most one of each, and there are more of
    // both than slots: neither pool runs dry.
    Event& handle = eventHandles[freeEventHandles.take()];
    handle.instance_ = id;
    s.handle = &handle;
    s.parameters = nullptr;
    if (s.event->parameterCount == 0) return;
    s.parameters = &parameterBlocks[freeParameterBlocks.take()];
    for (EventParameter& p : s.parameters->parameters) p.event_ = &handle;
}

void Engine::freeSlot(int id) {
    InstanceSlot& s = slots[id];
    s.state = InstanceSlot::State::Free;
    if (s.handle) {
        s.handle->instance_ = -1;
        freeEventHandles.giveBack(int(s.handle - eventHandles.get()));
        s.handle = nullptr;
    }
    if (s.parameters) {
        // Its handles keep naming the Event handle they were given with, so
        // a call on one still finds the engine, and finds it no longer theirs.
        freeParameterBlocks.giveBack(int(s.parameters - parameterBlocks.get()));
        s.parameters = nullptr;
    }
    freeSlots.giveBack(id);
}

Engine::~Engine() { shutdown(); }

void Engine::shutdown() {
    // The device first: after close() no callback touches the mixer.
    if (openDevice) openDevice->close();
    // release() calls shutdown() and the destructor then calls it again. Clearing the pointer,
    // like resetting the streamer, makes the second run do nothing.
    openDevice = nullptr;
    streamer.reset(); // its reader thread ends here, before the projects go
}

} // namespace detail

// The caller receives a pointer to a member of the new Engine, not an object of its own, so it
// must be ended with release() and not with delete. On failure *eventSystem is left null.
Result EventSystem_Create(EventSystem** eventSystem) {
    if (!eventSystem) return ERR_INVALID_PARAM;
    *eventSystem = nullptr;
    Engine* e = new (std::nothrow) Engine;
    if (!e) return ERR_MEMORY;
    *eventSystem = &e->eventSystem;
    return OK;
}

Result EventSystem::release() {
    Engine* e = engine_;
    e->shutdown();
    delete e; // this facade is part of the engine: nothing may follow
    return OK;
}

Result EventSystem::getSystemObject(System** system) {
    if (!system) return ERR_INVALID_PARAM;
    *system = &engine_->system;
    return OK;
}

// == [system] ==================================================================

Result System::getVersion(unsigned* version) {
    if (!version) return ERR_INVALID_PARAM;
    *version = detail::reportedVersion();
    return OK;
}

// This asks the device made with the engine, so it works before init() and its answer does not
// depend on setOutput(). A negative count is reported as 0.
Result System::getNumDrivers(int* numDrivers) {
    if (!numDrivers) return ERR_INVALID_PARAM;
    *numDrivers = std::max(0, engine_->device->driverCount());
    return OK;
}

Result System::getDriverCaps(int id, unsigned* caps, int* minFrequency, int* maxFrequency,
                             SpeakerMode* controlPanelSpeakerMode) {
    // The id is checked against a fresh driver count on each call. Once past that check, an error
    // from the device itself goes back to the caller and none of the outputs are written.
    if (id < 0 || id >= engine_->device->driverCount()) return ERR_OUTPUT_NODRIVERS;
    DriverInfo info;
    if (Result r = engine_->device->driverInfo(id, &info); r != OK) return r;
    if (caps) *caps = info.caps;
    if (minFrequency) *minFrequency = info.minFrequency;
    if (maxFrequency) *maxFrequency = info.maxFrequency;
    if (controlPanelSpeakerMode) *controlPanelSpeakerMode = info.speakerMode;
    return OK;
}

Result System::getDriverInfo(int id, char* name, int namelen, Guid* guid) {
    if (name && namelen <= 0) return ERR_INVALID_PARAM;
    if (id < 0 || id >= engine_->device->driverCount()) return ERR_OUTPUT_NODRIVERS;
    DriverInfo info;
    if (Result r = engine_->device->driverInfo(id, &info); r != OK) return r;
    if (name) {
        // The name is cut to fit with its terminator: with namelen 5, "SigmaTel" becomes "Sigm"
        // and a zero byte. A null name skips the copy, and namelen is then not looked at.
        const std::size_t n = std::min(info.name.size(), std::size_t(namelen - 1));
        std::memcpy(name, info.name.data(), n);
        name[n] = '\0';
    }
    if (guid) *guid = info.guid;
    return OK;
}

Result System::setOutput(OutputType output) {
    // Settings are refused after init(), which has by then built the mixer and opened the output
    // from them. The other setters keep the same rule.
    if (engine_->initialised) return ERR_INITIALIZED;
    if (output != OUTPUTTYPE_AUTODETECT && output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_OFFLINE)
        return ERR_INVALID_PARAM;
    engine_->output = output;
    return OK;
}

Result System::setSpeakerMode(SpeakerMode mode) {
    if (engine_->initialised) return ERR_INITIALIZED;
    if (mode < SPEAKERMODE_RAW || mode >= SPEAKERMODE_MAX) return ERR_INVALID_PARAM;
    engine_->speakerMode = mode;
    return OK;
}

Result System::setDSPBufferSize(unsigned length, int numBuffers) {
    if (engine_->initialised) return ERR_INITIALIZED;
    if (length < 64 || length > 16384 || numBuffers < 2 || numBuffers > 32) return ERR_INVALID_PARAM;
    engine_->bufferLength = length;
    engine_->bufferCount = numBuffers;
    return OK;
}

Result System::setSoftwareFormat(int sampleRate, SoundFormat format, int outputChannels, int maxInputChannels,
                                 Resampler resampler) {
    if (engine_->initialised) return ERR_INITIALIZED;
    if (sampleRate < 8000 || sampleRate > 192000) return ERR_INVALID_PARAM;
    if (format < SOUND_FORMAT_PCM8 || format > SOUND_FORMAT_PCMFLOAT) return ERR_INVALID_PARAM;
    // An outputChannels of 0 is valid and means that the channel count follows from the speaker
    // mode, as init() and getObtainedFormat() work it out.
    if (outputChannels < 0 || outputChannels > 8 || maxInputChannels < 0 || maxInputChannels > 8)
        return ERR_INVALID_PARAM;
    if (resampler < DSP_RESAMPLER_NOINTERP || resampler >= DSP_RESAMPLER_MAX) return ERR_INVALID_PARAM;
    engine_->sampleRate = sampleRate;
    engine_->format = format;
    engine_->outputChannels = outputChannels;
    engine_->maxInputChannels = maxInputChannels;
    engine_->resampler = resampler;
    return OK;
}

Result System::getDSPBufferSize(unsigned* length, int* numBuffers) {
    if (length) *length = engine_->bufferLength;
    if (numBuffers) *numBuffers = engine_->bufferCount;
    return OK;
}

Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* outputChannels, int* maxInputChannels,
                                 Resampler* resampler) {
    const Engine& e = *engine_;
    if (sampleRate) *sampleRate = e.sampleRate;
    if (format) *format = e.format;
    if (outputChannels) *outputChannels = e.outputChannels;
    if (maxInputChannels) *maxInputChannels = e.maxInputChannels;
    if (resampler) *resampler = e.resampler;
    return OK;
}

Result System::getOutput(OutputType* output) {
    if (!output) return ERR_INVALID_PARAM;
    *output = engine_->output;
    return OK;
}

Result System::getSpeakerMode(SpeakerMode* mode) {
    if (!mode) return ERR_INVALID_PARAM;
    *mode = engine_->speakerMode;
    return OK;
}

Result System::getObtainedFormat(int* sampleRate, int* channels, int* bufferFrames) {
    const Engine& e = *engine_;
    DeviceFormat f = e.obtained;
    // Before init() there is no device answer yet, so the reply is the format the present settings
    // ask for. With the defaults that is 48000 Hz, the channel count of SPEAKERMODE_STEREO and 512
    // frames.
    if (!e.initialised)
        f = DeviceFormat{e.sampleRate, e.outputChannels ? e.outputChannels : speakerModeChannels(e.speakerMode),
                         int(e.bufferLength)};
    if (sampleRate) *sampleRate = f.sampleRate;
    if (channels) *channels = f.channels;
    if (bufferFrames) *bufferFrames = f.bufferFrames;
    return OK;
}

// The buffer must hold frames * 2 floats. A null buffer is accepted when frames is 0, as the loop
// then does not run.
Result System::renderOffline(float* interleavedStereo, int frames) {
    if (!engine_->initialised) return ERR_UNINITIALIZED;
    if (engine_->output != OUTPUTTYPE_OFFLINE) return ERR_INVALID_CALL;
    if (frames < 0 || (!interleavedStereo && frames > 0)) return ERR_INVALID_PARAM;
    // In blocks that the streamed layers' rings hold, topped up before each;
    // whole chunks of the mixer, so the output is that of one render call.
    const int block = engine_->offlineBlock;
    // With offlineBlock 512 and frames 1000, the first pass renders 512 frames and the second the
    // remaining 488, starting at float 1024. Each top-up must come before its render, because the
    // streamed layers play from what the rings hold.
    for (int done = 0; done < frames; done += block) {
        engine_->streamer->topUp();
        engine_->mixer->render(interleavedStereo + std::size_t(done) * 2, std::min(block, frames - done), 2);
    }
    return OK;
}

// Works before init() too, giving zeroed mixer figures. The last two counters are kept by the
// engine, on the sending side, and are written over whatever the mixer reported for them.
Result System::getStats(MixStats* stats) {
    if (!stats) return ERR_INVALID_PARAM;
    *stats = engine_->mixer ? engine_->mixer->stats() : MixStats{};
    stats->commandsDropped = engine_->commandsDropped;
    stats->instancesRefused = engine_->instancesRefused;
    return OK;
}

// == [init] ====================================================================

Result EventSystem::init(int maxChannels, unsigned flags, void* extraDriverData, unsigned eventFlags) {
    return engine_->init(maxChannels, flags, extraDriverData, eventFlags);
}

namespace detail {

Result Engine::init(int maxChannels, unsigned flags, void* extra, unsigned eventFlags) {
    if (initialised) return ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > kMaxVoices || flags != INIT_NORMAL || extra || eventFlags != EVENT_INIT_NORMAL)
        return ERR_INVALID_PARAM;
    const DeviceFormat wanted{sampleRate, outputChannels ? outputChannels : speakerModeChannels(speakerMode),
                              int(bufferLength)};
    mixer.reset(new (std::nothrow) Mixer(maxChannels, sampleRate, resampler == DSP_RESAMPLER_LINEAR));
    if (!mixer) return ERR_MEMORY;

    Result r = OK;
    DeviceFormat got = wanted;
    if (output == OUTPUTTYPE_OFFLINE) {
        got.channels = 2;
    } else {
        Device* d = device.get();
        if (output == OUTPUTTYPE_NOSOUND) {
            if (!nullDevice) nullDevice = createNullDevice();
            d = nullDevice.get();
        }
        r = d->open(0, wanted, &Mixer::mixFunction, mixer.get(), &got);
        if (r == OK) openDevice = d;
    }
    if (r != OK) {
        mixer.reset(); // nothing was opened: init may be tried again
        return r;
    }
    offlineBlock = std::max(1, int(bufferLength) / kChunkFrames) * kChunkFrames;
    streamer = std::make_unique<Streamer>(output == OUTPUTTYPE_OFFLINE ? Filling::Caller : deviceFilling(),
                                          output == OUTPUTTYPE_OFFLINE ? offlineBlock : got.bufferFrames);
    obtained = got;
    initialised = true;
    return OK;
}

} // namespace detail

// == [projects] ================================================================

namespace detail {

// A project that does not load says why on the debug log (SDL's, audio
// category, shown at debug priority); the result is passed on unchanged.
Result refused(const char* name, Result result, const LoadFailure& why) {
    // An empty rule means the loader gave no reason, and then nothing is logged.
    if (why.rule[0] != '\0')
        SDL_LogDebug(SDL_LOG_CATEGORY_AUDIO, "Chime: %s not loaded (%s): %s, at byte %llu", name, errorString(result),
                     why.rule, static_cast<unsigned long long>(why.offset));
    return result;
}

} // namespace detail

Result EventSystem::load(const char* name, void* info, EventProject** project) {
    if (project) *project = nullptr;
    if (!name || info) return ERR_INVALID_PARAM;
    if (!engine_->initialised) return ERR_UNINITIALIZED;
    // The one-shots' samples are read; the music's stay in the file, which
    // stays open, and are read as they play. The music's bytes may still be
    // on their way (LateBytes.h): its layers wait for them.
    LoadFailure why;
    ProjectData data;
    std::vector<SampleSpan> spans;
    int fd = -1;
    const LateRange late = engine_->lateBytes->range(name);
    if (Result r = readProjectStreaming(name, &data, &spans, &fd, &why, late); r != OK)
        return detail::refused(name, r, why);
    return engine_->addProject(std::move(data), project, {}, std::move(spans), fd);
}

Result EventSystem::loadMemory(const void* bytes, std::size_t size, EventProject** project) {
    if (project) *project = nullptr;
    if (!bytes && size > 0) return ERR_INVALID_PARAM;
    if (!engine_->initialised) return ERR_UNINITIALIZED;
    ProjectData data;
    LoadFailure why;
    // A project from memory is read whole, so addProject() keeps its defaults of no spans and no
    // file descriptor. Null bytes with size 0 pass the check above and are left for readProject()
    // to judge.
    if (Result r = readProject(bytes, size, &data, &why); r != OK) return detail::refused("(memory)", r, why);
    return engine_->addProject(std::move(data), project);
}

namespace detail {

Result Engine::addProject(ProjectData&& data, EventProject** project, FileBytes&& file, std::vector<SampleSpan>&& spans,
                          int streamFd) {
    std::unique_ptr<ProjectRuntime> rt =
        buildRuntime(std::move(data), mixer->sampleRate(), std::move(file), std::move(spans), streamFd);
    for (const auto& e : rt->events) eventsByPath.try_emplace(e->path, EventEntry{e.get()}); // first loaded wins
    lateLeft += rt->late.size();
    auto handle = std::unique_ptr<EventProject>(new EventProject);
    handle->engine_ = this;
    handle->project_ = rt.get();
    if (project) *project = handle.get();
    projects.push_back(std::move(rt));
    projectHandles.push_back(std::move(handle));
    return OK;
}

} // namespace detail

Result EventProject::getNumEvents(int* count) {
    if (!count) return ERR_INVALID_PARAM;
    *count = int(project_->events.size());
    return OK;
}

Result EventProject::getEventPath(int index, const char** path) {
    if (!path || index < 0 || index >= int(project_->events.size())) return ERR_INVALID_PARAM;
    *path = project_->events[std::size_t(index)]->path.c_str();
    return OK;
}

// == [instances] ===============================================================

Result EventSystem::getEvent(const char* path, unsigned mode, Event** event) {
    return engine_->getEvent(path, mode, event);
}

namespace detail {

InstanceSlot* Engine::liveSlot(const Event* e) {
    if (e->instance_ < 0) return nullptr; // given back
    InstanceSlot& s = slots[e->instance_];
    return s.state == InstanceSlot::State::Free || s.handle != e ? nullptr : &s;
}

InstanceSlot* Engine::liveSlot(const EventParameter* p) {
    InstanceSlot* s = liveSlot(p->event_);
    return s && s->parameters && p->index_ < s->event->parameterCount && &s->parameters->parameters[p->index_] == p
               ? s
               : nullptr;
}

Result Engine::getEvent(const char* path, unsigned mode, Event** event) {
    if (!event) return ERR_INVALID_PARAM;
    *event = nullptr;
    if (!path || mode != EVENT_DEFAULT) return ERR_INVALID_PARAM;
    if (!initialised) return ERR_UNINITIALIZED;
    auto found = eventsByPath.find(std::string_view(path));
    if (found == eventsByPath.end()) return ERR_EVENT_NOTFOUND;
    EventEntry& entry = found->second;
    if (!admit(entry)) {
        ++instancesRefused;
        return ERR_EVENT_FAILED;
    }

    int id = freeSlots.take();
    if (id < 0) {
        // Every slot is in use: take back the oldest one-shot that was
        // fetched and never started.
        std::uint64_t oldest = ~0ull;
        for (int i = 0; i < kMaxInstances; ++i) {
            const InstanceSlot& s = slots[i];
            if (s.state == InstanceSlot::State::Fetched && !s.event->looping && s.fetchOrder < oldest) {
                oldest = s.fetchOrder;
                id = i;
            }
        }
        if (id < 0) return ERR_EVENT_FAILED;
        freeSlot(id); // its handles go stale
        id = freeSlots.take();
    }
    InstanceSlot& s = slots[id];
    s.state = InstanceSlot::State::Fetched;
    s.event = entry.event;
    bind(id);
    entry.given = true;
    entry.lastGiven = mixer->framesMixed();
    s.fetchOrder = nextFetch++;
    s.resend = s.stopping = s.restart = false;
    for (int k = 0; k < s.event->parameterCount; ++k) s.values[k] = s.event->initial[k];
    *event = s.handle;
    return OK;
}

// Whether the event's own limits let it have one more instance now; at its
// instance limit with StealOldest, the oldest instance gives way first.
bool Engine::admit(const EventEntry& entry) {
    const RtEvent& ev = *entry.event;
    // With an interval of 4800 frames and the last instance given at frame 10000, a request at
    // 14799 is refused and one at 14800 passes. Without the given flag, a first request in the
    // mixer's first 4800 frames would be refused, as lastGiven starts at 0.
    if (ev.minIntervalFrames > 0 && entry.given && mixer->framesMixed() - entry.lastGiven < ev.minIntervalFrames)
        return false;
    if (ev.maxInstances == 0) return true;
    // Counted: fetched or playing, but not fading out after a stop.
    int live = 0, oldest = -1;
    for (int i = 0; i < kMaxInstances; ++i) {
        const InstanceSlot& s = slots[i];
        // Free slots keep their old event pointer, so the state has to be tested as well. A fading
        // instance with a restart pending counts, since it will play again.
        if (s.event != &ev || s.state == InstanceSlot::State::Free || (s.stopping && !s.restart)) continue;
        ++live;
        if (oldest < 0 || s.fetchOrder < slots[oldest].fetchOrder) oldest = i;
    }
    if (live < ev.maxInstances) return true;
    // If the stop cannot be queued, giveWay() fails and the new instance is refused, so the limit
    // holds.
    return ev.stealOldest && giveWay(oldest);
}

// Ends an instance to make room: one never started is taken back at once, a
// playing one fades out as after stop().
bool Engine::giveWay(int id) {
    InstanceSlot& s = slots[id];
    if (s.state == InstanceSlot::State::Fetched) {
        freeSlot(id);
        return true;
    }
    s.restart = false;
    // If the instance was already fading with a restart pending, stop() drops the restart and
    // returns OK without a second command, and the instance no longer counts.
    return stop(id) == OK;
}

bool Engine::sendParameter(int slot, int index) {
    Command c;
    c.type = CommandType::SetParameter;
    // The casts set a ceiling: slot numbers must fit in 16 bits and parameter indices in 8, so
    // raising kMaxInstances or kMaxParameters beyond that needs wider command fields.
    c.instance = std::uint16_t(slot);
    c.parameter = std::uint8_t(index);
    c.value = slots[slot].values[index];
    if (mixer->send(c)) return true;
    ++commandsDropped;
    return false;
}

// Sends the values, then the start (so the first block the instance plays
// has them); all or nothing. An event with streamed layers claims its rings
// (no lock for the effects), reading nothing: offline their first spans are
// made here and then; otherwise the filler makes them, and the mixer holds
// the instance back until they are there, so the game never waits for a
// read and the music never starts on spans that are missing.
bool Engine::sendStart(int id) {
    InstanceSlot& s = slots[id];
    const std::size_t need = std::size_t(s.event->parameterCount) + 1;
    if (mixer->commandRoom() < need) {
        ++commandsDropped;
        return false;
    }
    for (int k = 0; k < s.event->parameterCount; ++k) sendParameter(id, k);
    if (s.event->streamed) {
        streamer->claim(*s.event, s.streams);
        if (streamer->filling() == Filling::Caller) streamer->topUp();
    }
    Command c;
    c.type = CommandType::Start;
    c.instance = std::uint16_t(id);
    c.event = s.event;
    c.streams = s.streams;
    mixer->send(c);
    s.resend = false;
    return true;
}

// The mixer reported the instance's end: a music instance stays usable, a
// one-shot's slot is free again.
void Engine::ended(int id) {
    if (slots[id].event->looping)
        slots[id].state = InstanceSlot::State::Fetched;
    else
        freeSlot(id);
}

Result Engine::start(int id) {
    InstanceSlot& s = slots[id];
    if (s.state == InstanceSlot::State::Playing) {
        // A stopped instance is still fading: it starts anew once the mixer
        // reports its end (the mixer plays one run of an instance at a time).
        if (s.stopping) s.restart = true;
        return OK;
    }
    // On a full queue the state stays Fetched, so the caller can simply call start() again.
    if (!sendStart(id)) return ERR_QUEUE_FULL;
    s.state = InstanceSlot::State::Playing;
    s.stopping = s.restart = false;
    return OK;
}

Result Engine::stop(int id) {
    InstanceSlot& s = slots[id];
    if (s.state != InstanceSlot::State::Playing) return OK;
    // Comes before the stopping test so that stop, start, stop in a row ends in silence: the last
    // call cancels the pending restart.
    s.restart = false;
    if (s.stopping) return OK;
    Command c;
    c.type = CommandType::Stop;
    c.instance = std::uint16_t(id);
    if (!mixer->send(c)) {
        ++commandsDropped;
        return ERR_QUEUE_FULL;
    }
    // The state stays Playing through the fade. update() changes it once the mixer reports the
    // end, and until then the slot and its stream rings must not be reused.
    s.stopping = true;
    return OK;
}

Result Engine::setValue(int id, int index, float value) {
    if (!std::isfinite(value)) return ERR_INVALID_PARAM;
    InstanceSlot& s = slots[id];
    // Stored before sending, so getValue() returns the new value even when this call ends in
    // ERR_QUEUE_FULL. That result means late, not lost: update() sends it again while the instance
    // plays.
    s.values[index] = value;
    if (s.state != InstanceSlot::State::Playing) return OK; // sent with the start
    if (sendParameter(id, index)) return OK;
    if (!s.resend) {
        s.resend = true;
        resendSlots.push_back(id);
    }
    return ERR_QUEUE_FULL;
}

} // namespace detail

Result Event::start() {
    if (!engine_->liveSlot(this)) return ERR_INVALID_HANDLE;
    return engine_->start(instance_);
}

Result Event::stop() {
    if (!engine_->liveSlot(this)) return ERR_INVALID_HANDLE;
    return engine_->stop(instance_);
}

Result Event::getParameter(const char* name, EventParameter** parameter) {
    if (!parameter) return ERR_INVALID_PARAM;
    *parameter = nullptr;
    InstanceSlot* s = engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    if (!name) return ERR_INVALID_PARAM;
    for (int k = 0; k < s->event->parameterCount; ++k) {
        if (s->event->names[k] == name) {
            *parameter = &s->parameters->parameters[k];
            return OK;
        }
    }
    return ERR_PARAMETER_NOTFOUND;
}

Result Event::getParameterByIndex(int index, EventParameter** parameter) {
    if (!parameter) return ERR_INVALID_PARAM;
    *parameter = nullptr;
    InstanceSlot* s = engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    if (index < 0 || index >= s->event->parameterCount) return ERR_INVALID_PARAM;
    *parameter = &s->parameters->parameters[index];
    return OK;
}

Result Event::getNumParameters(int* count) {
    if (!count) return ERR_INVALID_PARAM;
    InstanceSlot* s = engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    *count = s->event->parameterCount;
    return OK;
}

Result Event::getPlaying(bool* playing) {
    if (!playing) return ERR_INVALID_PARAM;
    InstanceSlot* s = engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    *playing = s->state == InstanceSlot::State::Playing;
    // True during the fade after stop() as well, until update() has handled the end.
    return OK;
}

Result Event::getPath(const char** path) {
    if (!path) return ERR_INVALID_PARAM;
    InstanceSlot* s = engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    *path = s->event->path.c_str();
    return OK;
}

Result EventParameter::setValue(float value) {
    if (!event_->engine_->liveSlot(this)) return ERR_INVALID_HANDLE;
    return event_->engine_->setValue(event_->instance_, index_, value);
}

Result EventParameter::getValue(float* value) {
    if (!value) return ERR_INVALID_PARAM;
    InstanceSlot* s = event_->engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    *value = s->values[index_];
    return OK;
}

// The range is for information: setValue() accepts any finite value and does not clamp to it.
Result EventParameter::getRange(float* minimum, float* maximum) {
    InstanceSlot* s = event_->engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    if (minimum) *minimum = s->event->minimum[index_];
    if (maximum) *maximum = s->event->maximum[index_];
    return OK;
}

Result EventParameter::getName(const char** name) {
    if (!name) return ERR_INVALID_PARAM;
    InstanceSlot* s = event_->engine_->liveSlot(this);
    if (!s) return ERR_INVALID_HANDLE;
    *name = s->event->names[index_].c_str();
    return OK;
}

// == [update] ==================================================================

Result EventSystem::update() { return engine_->update(); }

namespace detail {

Result Engine::update() {
    if (!initialised) return ERR_UNINITIALIZED;
    int id;
    while (mixer->nextFinished(&id)) {
        InstanceSlot& s = slots[id];
        if (s.state != InstanceSlot::State::Playing) continue;
        s.resend = false;
        s.stopping = false;
        if (s.event->streamed) streamer->release(s.streams);            // the mixer is done with them
        if (std::exchange(s.restart, false) && sendStart(id)) continue; // started again after a stop
        ended(id);
    }
    admitLateLayer();
    // Where there is no reader thread, the rings are filled here, a slice a frame.
    if (streamer->filling() == Filling::FrameLoop) streamer->pump(kFrameSpans);
    // Parameter values a full queue dropped go again; those that still do
    // not fit wait for the next update.
    std::size_t kept = 0;
    for (int slot : resendSlots) {
        InstanceSlot& s = slots[slot];
        if (s.state != InstanceSlot::State::Playing || !s.resend) continue;
        if (mixer->commandRoom() >= std::size_t(s.event->parameterCount)) {
            for (int k = 0; k < s.event->parameterCount; ++k) sendParameter(slot, k);
            s.resend = false;
        } else {
            resendSlots[kept++] = slot;
        }
    }
    resendSlots.resize(kept);
    return OK;
}

// One layer an update: each is a few hundred kilobytes of pages to walk, and
// the game's frame (in a page, the one thread) must not wait for all of them.
void Engine::admitLateLayer() {
    if (lateLeft == 0 || !lateBytes->arrived()) return;
    for (const std::unique_ptr<ProjectRuntime>& rt : projects) {
        if (rt->late.empty()) continue;
        const LateLayer next = rt->late.front();
        rt->late.erase(rt->late.begin());
        SampleSpan& place = rt->places[next.place];
        LoadFailure why;
        const Result r = checkLateLayer(rt->fd, rt->data.events[next.event].layers[next.layer], &place, &why);
        if (r != OK) {
            lateAllGood = false;
            (void)refused("the music's late bytes", r, why);
        }
        streamer->admit(rt->events[next.event]->layers[next.layer], r == OK, place.spanSums.data());
        if (--lateLeft == 0) lateBytes->checked(lateAllGood);
        return;
    }
}

} // namespace detail
} // namespace chime
