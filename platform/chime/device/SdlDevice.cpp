// SdlDevice: Chime's output on SDL2's audio devices. SDL's audio thread calls
// our callback, which hands the buffer straight to the mixer.
//
// Quirks, with the reason beside each:
// - Only the buffer size may change on open (SDL_AUDIO_ALLOW_SAMPLES_CHANGE):
//   SDL converts rate, format and channel count to what the hardware wants,
//   so the mixer always runs at the rate it was made for.
// - The callback may be asked for any number of bytes; a partial frame at the
//   end is written as silence, and so is everything when no mixer is set.
// - SDL_GetNumAudioDevices may answer -1 ("cannot list, but a default may
//   exist"); we report that as one driver, the default.
// - Driver 0 opens SDL's default device (a null name), the one the system
//   prefers; other numbers open the listed device by name.
// - A device that cannot be opened in a layout other than stereo gives
//   ERR_OUTPUT_CREATEBUFFER, so the caller retries in stereo; failing in
//   stereo gives ERR_OUTPUT_INIT.
#include <SDL2/SDL.h>
#include <cstring>
#include "platform/chime/Device.h"
#include "platform/chime/device/DeviceSeam.h"

namespace chime {

namespace {

SpeakerMode modeForChannels(int channels) {
    switch (channels) {
        case 1:
            return SPEAKERMODE_MONO;
        case 4:
            return SPEAKERMODE_QUAD;
        case 5:
            return SPEAKERMODE_SURROUND;
        case 6:
            return SPEAKERMODE_5POINT1;
        case 8:
            return SPEAKERMODE_7POINT1;
        default:
            return SPEAKERMODE_STEREO;
    }
}

class SdlDevice final : public Device {
public:
    SdlDevice() : ready_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~SdlDevice() override {
        close();
        if (ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int driverCount() override {
        if (!ready_) return 0;
        const int n = SDL_GetNumAudioDevices(0);
        return n < 0 ? 1 : n;
    }

    Result driverInfo(int id, DriverInfo* info) override {
        if (!info) return ERR_INVALID_PARAM;
        if (id < 0 || id >= driverCount()) return ERR_OUTPUT_NODRIVERS;
        const char* name = SDL_GetAudioDeviceName(id, 0);
        info->name = name ? name : "Default output";
        info->caps = CAPS_NONE;
        info->minFrequency = 8000;
        info->maxFrequency = 192000;
        SDL_AudioSpec spec{};
        info->speakerMode =
            SDL_GetAudioDeviceSpec(id, 0, &spec) == 0 ? modeForChannels(spec.channels) : SPEAKERMODE_STEREO;
        info->guid = detail::guidFromName(info->name);
        return OK;
    }

    Result open(int driver, const DeviceFormat& wanted, MixFunction mix, void* user, DeviceFormat* obtained) override {
        if (!ready_) return ERR_OUTPUT_INIT;
        if (id_ != 0 || !mix || wanted.channels < 1 || wanted.channels > 8 || wanted.bufferFrames < 1 ||
            wanted.bufferFrames > 16384)
            return ERR_INVALID_PARAM;
        const char* name = nullptr;
        if (driver > 0) {
            if (driver >= driverCount()) return ERR_OUTPUT_NODRIVERS;
            name = SDL_GetAudioDeviceName(driver, 0);
        }
        // Written before the device exists, read by its thread afterwards.
        mix_ = mix;
        user_ = user;
        channels_ = wanted.channels;
        SDL_AudioSpec want{};
        want.freq = wanted.sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(wanted.channels);
        want.samples = Uint16(wanted.bufferFrames);
        want.callback = &SdlDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        id_ = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (id_ == 0) return wanted.channels == 2 ? ERR_OUTPUT_INIT : ERR_OUTPUT_CREATEBUFFER;
        if (obtained) *obtained = DeviceFormat{have.freq, have.channels, have.samples};
        SDL_PauseAudioDevice(id_, 0);
        return OK;
    }

    void close() override {
        if (id_ == 0) return;
        SDL_CloseAudioDevice(id_); // returns after the callback thread has ended
        id_ = 0;
    }

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlDevice*>(userdata);
        const int frameBytes = int(sizeof(float)) * self->channels_;
        const int frames = len / frameBytes;
        if (frames > 0) self->mix_(self->user_, reinterpret_cast<float*>(stream), frames, self->channels_);
        const int done = frames * frameBytes;
        if (done < len) std::memset(stream + done, 0, std::size_t(len - done));
    }

    bool ready_;
    SDL_AudioDeviceID id_ = 0;
    MixFunction mix_ = nullptr;
    void* user_ = nullptr;
    int channels_ = 2;
};

} // namespace

std::unique_ptr<Device> createSdlDevice() { return std::make_unique<SdlDevice>(); }

void releaseThreadState() { SDL_TLSCleanup(); }

} // namespace chime
