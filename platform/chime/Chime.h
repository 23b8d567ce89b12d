// Chime: the game's event-based audio engine.
//
// Two layers, as in most event-based engines:
//   System       the low-level system: output drivers, speaker mode, the
//                device buffer, the software format, the mixer.
//   EventSystem  events on top of it: loads a sound project file (the format
//                is documented in docs/sound-project-format.md), hands out
//                event instances by path, their parameters, a per-frame update.
//
// Every call returns a Result; errorString gives a one-sentence text for each
// code and "Unknown error." for codes outside the table. Mixing runs on SDL's
// audio thread; every call here comes from the game's one thread and never
// waits for the mixer.
#pragma once
#include <cstdint>

namespace chime {

// -- Results ------------------------------------------------------------------
// 0 is success. The numbering is ours, except that buffer creation failing in
// the output is 58 (callers retry with a stereo speaker mode on it).
enum Result : int {
    OK = 0,
    ERR_OUTPUT_CREATEBUFFER = 58,
    // the engine fills in the rest of its table in Result.h
};
const char* errorString(int result);

constexpr std::uint32_t kVersion = 0x00050000;   // ours; at least 0x00043207

// -- Values passed to the low-level system --------------------------------------
enum OutputType : int { OUTPUTTYPE_AUTODETECT = 0, OUTPUTTYPE_UNKNOWN = 1, OUTPUTTYPE_NOSOUND = 2 };
enum SpeakerMode : int { SPEAKERMODE_RAW = 0, SPEAKERMODE_MONO = 1, SPEAKERMODE_STEREO = 2 };
enum SoundFormat : int { SOUND_FORMAT_NONE = 0, SOUND_FORMAT_PCM16 = 2, SOUND_FORMAT_PCMFLOAT = 5 };
enum Resampler : int { DSP_RESAMPLER_NOINTERP = 0, DSP_RESAMPLER_LINEAR = 1 };
enum Caps : unsigned { CAPS_NONE = 0, CAPS_HARDWARE = 0x1, CAPS_HARDWARE_EMULATED = 0x2 };
enum InitFlags : unsigned { INIT_NORMAL = 0 };
enum EventInitFlags : unsigned { EVENT_INIT_NORMAL = 0 };
enum EventMode : unsigned { EVENT_DEFAULT = 0 };

struct Guid { std::uint8_t data[16]; };

class System;
class EventSystem;
class EventProject;
class Event;
class EventParameter;

// Creates an event system (and the low-level system under it).
Result EventSystem_Create(EventSystem** eventSystem);

} // namespace chime
