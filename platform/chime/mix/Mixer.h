// Mixer: Chime's real-time mixer. The game thread sends it commands (start an
// instance, stop it, set a parameter) through a lock-free ring; the device's
// thread calls render(), which runs the commands that have arrived, mixes
// every playing voice and sends "instance finished" notes back through a
// second ring. render() never allocates, never locks and never waits.
//
// Voices: at most maxVoices layers play at once (the init's channel count).
// A one-shot that finds no free voice takes the place of the quietest
// one-shot voice (the lowest gain; the oldest on a tie), which fades out over 2 ms in the same
// slot; when only looping voices are left, the new layer is dropped.
// Gains follow parameter changes on 10 ms linear ramps, so nothing clicks.
// A looping event's layers (the music) fade in over their first 100 ms: a
// loop starts mid-phrase, and started at full level its first sample would
// be a step out of silence. A parameter change during the fade-in is
// reached at the fade's end, not sooner.
// An instance with streamed layers waits, silent and at its first frame,
// until every one of its rings holds its first spans; then all its layers
// start together.
// ADPCM layers are decoded in spans of four mono or two stereo 256-frame blocks
// (adpcm::decodeBlocks) into the voice's own
// buffer (part of the voice, so decoding allocates nothing); a loop's end
// wraps to block 0, whose first frame is stored exactly.
// Master bus: a look-ahead peak limiter (dsp/Limiter.h) whose ceiling is 0.8:
// its gain is down before a peak arrives, so no output sample passes 0.8 and
// what stays under it passes untouched. It delays the output by
// Limiter::kLookAheadFrames (128 frames, 2.7 ms at 48 kHz) and works on a grid
// counted from the first frame, so the callbacks' lengths never change what
// it does.
//
// Threads: send/commandRoom/nextFinished from the one game thread, render
// from one mixing thread at a time (or the game thread itself when offline),
// stats() from anywhere.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include "platform/chime/System.h"
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/dsp/Limiter.h"
#include "platform/chime/mix/Runtime.h"
#include "platform/chime/mix/SpscRing.h"
#include "platform/chime/mix/Streamer.h"

namespace chime::detail {

constexpr int kMaxInstances = 1024; // event instances alive at once
constexpr int kMaxVoices = 1024;    // upper bound for the init's channel count
constexpr std::size_t kCommandCapacity = 4096;
constexpr int kChunkFrames = 256; // the mixer's inner block

enum class CommandType : std::uint8_t { Start, Stop, SetParameter };

struct Command {
    CommandType type = CommandType::Start;
    std::uint8_t parameter = 0;
    std::uint16_t instance = 0;
    float value = 0.0f;
    const RtEvent* event = nullptr; // Start only
    // Start only: the rings of the event's streamed layers (null for the
    // others), kept unchanged by the game thread until the instance's end note.
    StreamRing* const* streams = nullptr;
};

class Mixer {
public:
    Mixer(int maxVoices, int sampleRate, bool interpolate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Game thread.
    bool send(const Command& command) { return commands_.push(command); }
    std::size_t commandRoom() const { return commands_.freeSpace(); }
    bool nextFinished(int* instance);

    // Mixing thread: fills frames * channels interleaved floats.
    void render(float* out, int frames, int channels);
    static void mixFunction(void* user, float* out, int frames, int channels) {
        static_cast<Mixer*>(user)->render(out, frames, channels);
    }

    // Any thread; commandsDropped is the game side's and left 0 here.
    MixStats stats() const;
    // Frames rendered so far: the clock of the events' minimum intervals.
    std::uint64_t framesMixed() const { return framesMixed_.load(std::memory_order_acquire); }
    int sampleRate() const { return sampleRate_; }

private:
    struct Playback {
        const RtLayer* layer = nullptr;
        StreamRing* stream = nullptr; // a streamed layer's ring
        std::uint64_t position = 0;   // 32.32 fixed point, in source frames
        float gain = 0.0f;
        float target = 0.0f;
        float gainStep = 0.0f;
        float rampFrom = 0.0f; // the gain the running ramp started from
        int rampDone = 0;      // and the frames of it played
        int rampLeft = 0;
        bool looping = false;
        bool fadingIn = false; // the ramp running is the start's fade-in
        // ADPCM layers: the span of blocks held in `decoded`, its frames and
        // after them the frame that follows (so interpolation never looks further).
        std::int64_t span = -1;
        std::int16_t decoded[adpcm::kSpanSamples + 2] = {};
    };
    struct Voice {
        bool active = false;
        int instance = -1;
        int layer = 0;
        std::uint64_t order = 0; // start sequence, for "oldest"
        Playback main;
        Playback tail; // a stolen predecessor fading out
        bool tailActive = false;
    };
    struct Instance {
        const RtEvent* event = nullptr;
        float values[kMaxParameters] = {};
        int voices = 0;
        bool stopping = false;
        // Its streamed layers' rings, and whether they are still being
        // primed: until they are, the instance is held at its first frame.
        StreamRing* const* streams = nullptr;
        bool waiting = false;
    };

    void runCommand(const Command& c);
    void start(int instance, const RtEvent* event, StreamRing* const* streams);
    Voice* allocateVoice(int forInstance);
    void endVoice(Voice& v);
    void finish(int instance);
    void mixChunk(float* out, int frames, int channels);
    // Adds one playback into the accumulators; false when a one-shot ran out.
    bool mixPlayback(Playback& p, int frames);
    // The one playback loop, reading a 16-bit layer in memory, ADPCM blocks
    // in memory, or the spans of a layer streamed from its file.
    enum class Source { Pcm, Blocks, Stream };
    template <Source From>
    bool mixLayer(Playback& p, int frames);
    void setRamp(Playback& p, float target, int frames);

    const int maxVoices_;
    const int sampleRate_;
    const std::uint64_t fracMask_; // all ones with linear interpolation, 0 for nearest
    const int rampFrames_;
    const int fadeFrames_;
    const int stealFrames_;
    const int fadeInFrames_;
    std::unique_ptr<Voice[]> voices_;
    std::unique_ptr<Instance[]> instances_;
    std::uint64_t nextOrder_ = 0;
    alignas(64) float accL_[kChunkFrames] = {};
    alignas(64) float accR_[kChunkFrames] = {};
    dsp::Limiter limiter_;
    alignas(64) float outL_[kChunkFrames] = {};
    alignas(64) float outR_[kChunkFrames] = {};

    SpscRing<Command, kCommandCapacity> commands_;
    SpscRing<std::uint16_t, kMaxInstances> finished_;

    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<unsigned long long>::is_always_lock_free,
                  "the mixer's counters must not take a lock on the audio thread");
    std::atomic<int> voicesPlaying_{0};
    std::atomic<int> voicesPeak_{0};
    std::atomic<unsigned long long> framesMixed_{0};
    std::atomic<unsigned long long> voicesStolen_{0};
    std::atomic<unsigned long long> startsDropped_{0};
    std::atomic<float> outputPeak_{0.0f};
    std::atomic<float> limiterLowestGain_{1.0f};
    std::atomic<unsigned long long> framesLimited_{0};
};

} // namespace chime::detail
