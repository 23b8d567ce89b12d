// EventSystem: Chime's event layer — sound projects, event instances by path,
// their parameters, the per-frame update — with the handles it gives out.
//
// Handles: every handle (System, EventProject, Event, EventParameter) is owned
// by the event system and lives at most until EventSystem::release. A one-shot
// instance is taken back by the update after it has finished playing (or by a
// later getEvent when every instance is in use and it was never started, or
// when its event is at its instance limit and lets the oldest give way).
// Calls on such a handle, and on its parameters, return ERR_INVALID_HANDLE,
// also once a new instance uses the same place in the pool: its handle goes
// back to a pool of handles that gives it out again only after 65,536 more
// instances have been fetched (a parameter's handle, after 3,072 more
// instances of events with parameters), whichever places in the pool they
// take. Past that an old handle names a new instance, so keep no one-shot
// handle. A looping event's instance (the
// music) stays valid until release.
//
// All calls come from one thread (the game's). None of them waits for the
// mixer: commands go to it through a fixed-size lock-free queue.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/chime/Result.h"
#include "platform/chime/Types.h"

namespace chime {

namespace detail {
struct Engine;
struct ParameterBlock;
struct ProjectRuntime;
} // namespace detail
class System;
class Event;

// A number of the music's parameter.
class EventParameter {
public:
    // Any finite value; values outside the range are clamped where the
    // project's curves are evaluated, the value itself is kept as given.
    // Changes reach the mixer through the queue and are ramped there, so a
    // jump does not click. NaN or infinity: ERR_INVALID_PARAM.
    Result setValue(float value);
    [[nodiscard]] Result getValue(float* value);
    [[nodiscard]] Result getRange(float* minimum, float* maximum); // either may be null
    [[nodiscard]] Result getName(const char** name);               // valid until release

private:
    friend struct detail::Engine;
    friend struct detail::ParameterBlock;
    EventParameter() = default;
    Event* event_ = nullptr; // the instance's handle it was last given with
    int index_ = -1;
};

// One instance of an event.
class Event {
public:
    // Starts playing. A one-shot plays its layers once; a looping event plays
    // until stopped. Starting an instance that is already playing changes
    // nothing; starting one that is fading after stop() plays it anew from
    // the beginning once the fade has ended (seen at an update).
    // ERR_QUEUE_FULL if the mixer's queue had no room (nothing plays).
    Result start();
    // Fades the instance out over 5 ms; it ends at the next update after that.
    Result stop();
    Result getParameter(const char* name, EventParameter** parameter);
    Result getParameterByIndex(int index, EventParameter** parameter);
    [[nodiscard]] Result getNumParameters(int* count);
    // True from start until the mixer reports the end (seen at an update).
    [[nodiscard]] Result getPlaying(bool* playing);
    [[nodiscard]] Result getPath(const char** path); // valid until release

private:
    friend struct detail::Engine;
    friend class EventParameter;
    Event() = default;
    detail::Engine* engine_ = nullptr;
    int instance_ = -1; // the slot of its instance; -1 while given back
};

// A loaded sound project.
class EventProject {
public:
    [[nodiscard]] Result getNumEvents(int* count);
    [[nodiscard]] Result getEventPath(int index, const char** path); // valid until release

private:
    friend struct detail::Engine;
    EventProject() = default;
    detail::Engine* engine_ = nullptr;
    detail::ProjectRuntime* project_ = nullptr;
};

class EventSystem {
public:
    [[nodiscard]] Result getSystemObject(System** system);

    // Opens the output: maxChannels voices (1..1024; the game asks for 100)
    // are made ready, the device is opened in the speaker mode set on the
    // System. ERR_OUTPUT_CREATEBUFFER (58) if the device cannot be opened in
    // that mode: the event system stays uninitialised and init may be called
    // again (after setSpeakerMode(SPEAKERMODE_STEREO)). flags,
    // extraDriverData and eventFlags are fixed (Chime.h).
    [[nodiscard]] Result init(int maxChannels, unsigned flags, void* extraDriverData, unsigned eventFlags);

    // Loads a sound project from the file `name` (relative to the working
    // directory). info is fixed (Chime.h); project may be null. Events of every
    // loaded project can be fetched; on a path found in two projects the
    // first loaded wins. The whole file is checked here, but only the
    // effects' samples are read into memory: the file stays open and the
    // looping events' layers are read from it as they play (a file cut short
    // or overwritten meanwhile plays as silence where it no longer holds
    // valid data; a replaced or deleted one plays on from the open file).
    [[nodiscard]] Result load(const char* name, void* info, EventProject** project);
    // The same from bytes in memory (copied; the caller keeps its buffer;
    // everything plays from memory).
    [[nodiscard]] Result loadMemory(const void* data, std::size_t size, EventProject** project);

    // A fresh instance of the event at `path` (mode is fixed: Chime.h),
    // its parameters at their initial values. Every call gives a new
    // instance, also for the music. ERR_EVENT_NOTFOUND for an unknown path;
    // ERR_EVENT_FAILED when all 1024 instances are in use, or when the
    // event's play limits (docs/sound-project-format.md) refuse one: at its
    // instance limit, or within its minimum interval since it last gave one.
    // *event is null after any error, so nothing can be started.
    Result getEvent(const char* path, unsigned mode, Event** event);

    // Once per frame: takes back finished one-shot instances and sends again
    // any parameter value that a full queue dropped.
    Result update();

    // Stops the device (the mixer's last callback has returned when this
    // returns) and frees the event system, its System, every project and
    // every instance. The pointer is dangling afterwards.
    Result release();

private:
    friend struct detail::Engine;
    explicit EventSystem(detail::Engine* engine) : engine_(engine) {}
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;
    detail::Engine* engine_;
};

// Creates an event system and the low-level system under it. The output
// device comes from the device factory (Device.h; SDL unless a test set one).
[[nodiscard]] Result EventSystem_Create(EventSystem** eventSystem);

} // namespace chime
