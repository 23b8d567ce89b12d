// System: Chime's low-level system — the output drivers, the speaker mode, the
// device buffer, the software format and the mixer. It is made together with
// its EventSystem and owned by it (EventSystem::getSystemObject); it has no
// release of its own.
//
// The set-up calls (setOutput, setSpeakerMode, setDSPBufferSize,
// setSoftwareFormat) are only allowed before EventSystem::init and return
// ERR_INITIALIZED after it. Defaults: output OUTPUTTYPE_AUTODETECT, speaker
// mode stereo, 4 device buffers of 512 frames, 48000 Hz float with the output
// channels from the speaker mode, 2 input channels (a layer is mono or
// stereo), linear resampler. Each set-up call has a getter that reads back
// what it last stored.
#pragma once
#include "platform/chime/Result.h"
#include "platform/chime/Types.h"

namespace chime {

namespace detail {
struct Engine;
}

// What the mixer has done so far (System::getStats). Counters only grow.
struct MixStats {
    int voicesPlaying = 0; // voices mixed in the last block
    int voicesPeak = 0;    // most voices ever mixed in one block
    int maxVoices = 0;     // the init's channel count
    unsigned long long framesMixed = 0;
    unsigned long long commandsDropped = 0;  // game -> mixer commands lost to a full queue
    unsigned long long voicesStolen = 0;     // one-shot voices faded out to make room
    unsigned long long startsDropped = 0;    // one-shots not heard: no voice free or stealable
    unsigned long long instancesRefused = 0; // fetches refused by an event's instance limit or interval
    float outputPeak = 0;                    // largest absolute sample written since init
    // The master limiter since init: the lowest gain it gave out (1 when it
    // never acted) and the frames it gave out at a gain under 1.
    float limiterLowestGain = 1;
    unsigned long long framesLimited = 0;
};

class System {
public:
    // Our version word (kVersion), or the one set by setVersionForTesting.
    [[nodiscard]] Result getVersion(unsigned* version);

    // The playback devices of the output device (SDL: SDL_GetNumAudioDevices).
    // 0 means there is none: call setOutput(OUTPUTTYPE_NOSOUND) and play silently.
    [[nodiscard]] Result getNumDrivers(int* numDrivers);
    // Any out may be null. SDL drivers report CAPS_NONE, 8000..192000 Hz and
    // the speaker mode of their preferred channel count (stereo if unknown).
    [[nodiscard]] Result getDriverCaps(int id, unsigned* caps, int* minFrequency, int* maxFrequency,
                                       SpeakerMode* controlPanelSpeakerMode);
    // Copies the driver's name, cut to namelen - 1 bytes and terminated; name
    // and guid may be null.
    [[nodiscard]] Result getDriverInfo(int id, char* name, int namelen, Guid* guid);

    // Set-up before EventSystem::init.
    [[nodiscard]] Result setOutput(OutputType output); // AUTODETECT, NOSOUND or OFFLINE
    [[nodiscard]] Result setSpeakerMode(SpeakerMode mode);
    // length: device buffer in frames, 64..16384 (SDL is asked for this many);
    // numBuffers 2..32 (stored only: Chime.h, "Fixed and stored-only arguments").
    [[nodiscard]] Result setDSPBufferSize(unsigned length, int numBuffers);
    // rate 8000..192000: the mixing rate (layers at other rates are
    // resampled); outputChannels 0 (from the speaker mode) or 1..8; resampler
    // NOINTERP or LINEAR; format PCM8..PCMFLOAT and maxInputChannels 0..8
    // (stored only: Chime.h, "Fixed and stored-only arguments").
    [[nodiscard]] Result setSoftwareFormat(int sampleRate, SoundFormat format, int outputChannels, int maxInputChannels,
                                           Resampler resampler);

    [[nodiscard]] Result getOutput(OutputType* output);
    [[nodiscard]] Result getSpeakerMode(SpeakerMode* mode);
    // What the last accepted setDSPBufferSize / setSoftwareFormat stored (the
    // defaults before one), also after init; a refused call changes nothing.
    // Any out may be null. What the device really gave: getObtainedFormat.
    [[nodiscard]] Result getDSPBufferSize(unsigned* length, int* numBuffers);
    [[nodiscard]] Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* outputChannels,
                                           int* maxInputChannels, Resampler* resampler);
    // Before init: what was asked for. After init: what the device gave
    // (rate in Hz, channels, frames per device buffer). Any out may be null.
    [[nodiscard]] Result getObtainedFormat(int* sampleRate, int* channels, int* bufferFrames);

    // OUTPUTTYPE_OFFLINE only, after EventSystem::init: mixes `frames` frames
    // of interleaved stereo float into `out` on the calling thread, running
    // the commands sent since the last call first. ERR_INVALID_CALL for any
    // other output, since a device thread is mixing there.
    [[nodiscard]] Result renderOffline(float* interleavedStereo, int frames);

    // The mixer's counters, read from the game thread (a snapshot).
    [[nodiscard]] Result getStats(MixStats* stats);

private:
    friend struct detail::Engine;
    explicit System(detail::Engine* engine) : engine_(engine) {}
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    detail::Engine* engine_;
};

} // namespace chime
