// Types: the plain values passed to Chime's calls (output types, speaker modes,
// formats, flags) and the engine's version word.
#pragma once
#include <cstdint>

namespace chime {

// Our version word, 0xMMmmpppp. Callers that need a minimum compare against it
// (the game asks for at least 0x00043207).
constexpr unsigned kVersion = 0x00050000;

// How the low-level system makes sound (System::setOutput).
enum OutputType : int {
    OUTPUTTYPE_AUTODETECT = 0, // the device from the device factory (SDL by default)
    OUTPUTTYPE_UNKNOWN = 1,    // not accepted by setOutput
    OUTPUTTYPE_NOSOUND = 2,    // no device: a timer thread mixes in real time, nothing is heard
    OUTPUTTYPE_OFFLINE = 3,    // no device, no thread: mixing happens only in System::renderOffline
};

// The device's channel layout. The mixer is stereo; other layouts get the
// stereo pair on their first two channels (mono gets the average).
enum SpeakerMode : int {
    SPEAKERMODE_RAW = 0, // the device's own channel count, treated as stereo
    SPEAKERMODE_MONO = 1,
    SPEAKERMODE_STEREO = 2,
    SPEAKERMODE_QUAD = 3,
    SPEAKERMODE_SURROUND = 4, // 5 channels
    SPEAKERMODE_5POINT1 = 5,
    SPEAKERMODE_7POINT1 = 6,
    SPEAKERMODE_MAX = 7, // not a mode: the count of modes
};
// Channel count of a speaker mode (RAW and out-of-range modes give 2).
int speakerModeChannels(SpeakerMode mode);

// Sample formats (System::setSoftwareFormat). The mixer always works in float;
// the format is what the device is asked for, SDL converts what it must.
enum SoundFormat : int {
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5,
};

// Resampling of layers whose rate differs from the mixing rate.
enum Resampler : int {
    DSP_RESAMPLER_NOINTERP = 0,
    DSP_RESAMPLER_LINEAR = 1,
    DSP_RESAMPLER_MAX = 2, // not a resampler: the count
};

// Driver capability bits (System::getDriverCaps). SDL reports none of them.
enum Caps : unsigned {
    CAPS_NONE = 0,
    CAPS_HARDWARE = 0x1,
    CAPS_HARDWARE_EMULATED = 0x2, // the driver emulates a hardware mixer in software (large latency)
};

enum InitFlags : unsigned { INIT_NORMAL = 0 };
enum EventInitFlags : unsigned { EVENT_INIT_NORMAL = 0 };
enum EventMode : unsigned { EVENT_DEFAULT = 0 };

// A driver identifier: the first 16 bytes of a hash of the driver's name.
struct Guid {
    std::uint8_t data[16];
};

} // namespace chime
