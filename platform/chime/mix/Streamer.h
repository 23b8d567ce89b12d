// Streamer: plays the music's layers from the open project file instead of
// from memory. Each playing streamed layer has a ring of spans (the same
// spans the mixer decodes: four mono or two stereo ADPCM blocks, or as many
// 16-bit frames) that a reader thread keeps filled ahead of the mixer, about
// a third of a second of stereo sound or two device callbacks' worth,
// whichever is more. The mixer takes spans from the ring
// with two atomic counters and never waits: a span that is not there (the
// reader fell behind, the file was cut short or overwritten with data that
// break the block rules) plays as silence, and the reader skips ahead to
// where the mixer is. The open descriptor keeps a replaced or deleted file
// readable.
//
// Threads: claim/release from the game thread, take() from the mixer, the
// reader's own thread (or topUp() from the caller of offline rendering, so
// that offline output never depends on timing). The game thread and the
// reader share a lock; the mixer never touches it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include "platform/chime/mix/Runtime.h"
#include "platform/chime/project/Adpcm.h"

namespace chime::detail {

// Spans per ring: at least this many (16384 stereo or 32768 mono frames),
// more when two device callbacks would take more.
constexpr std::uint32_t kMinStreamSpans = 32;
constexpr int kMaxStreams = 32; // rings: layers streamed at once, over all instances
constexpr std::size_t kMaxSpanBytes = std::size_t(adpcm::kSpanSamples) * 2;

// The frames and bytes of one span of a layer (the last span may hold fewer).
inline std::uint32_t streamSpanFrames(int channels) { return adpcm::spanFrames(channels); }
inline std::uint32_t streamSpanBytes(bool adpcmBlocks, int channels) {
    return adpcmBlocks ? std::uint32_t(adpcm::spanBlocks(channels) * adpcm::blockBytes(channels))
                       : streamSpanFrames(channels) * std::uint32_t(channels) * 2u;
}

struct StreamSpan {
    std::uint64_t seq = 0;             // its place in the ring's sequence
    std::uint32_t span = 0;            // which span of the layer
    bool silent = true;                // not read whole, or its blocks break the rules
    std::int16_t follower[2] = {};     // the frame after the span's last (the loop's first after the layer's end)
    std::uint8_t bytes[kMaxSpanBytes]; // as stored in the file
};

struct StreamRing {
    // The mixer and the reader: spans [consumed, ready) of the sequence are
    // in `spans`, span s at spans[s % capacity].
    std::atomic<std::uint64_t> ready{0};
    std::atomic<std::uint64_t> consumed{0};
    // Set by the game thread while the ring is free.
    std::unique_ptr<StreamSpan[]> spans;
    std::uint32_t capacity = 0;
    // The game thread and the reader, under the streamer's lock.
    const RtLayer* layer = nullptr; // null: free
    std::uint64_t produced = 0;
};

// Mixer thread: fills `decoded` with span `n` of a streamed layer, taken from
// its ring, and after its frames the frame that follows; silence when the
// ring does not hold it (or there is no ring).
void takeSpan(const RtLayer& l, StreamRing* ring, std::uint32_t n, std::int16_t* decoded);

class Streamer {
public:
    // With `readerThread` a thread of its own keeps the rings filled (started
    // with the first claim); without it, topUp() must be called at least
    // every `callbackFrames` frames mixed. With the reader, `callbackFrames`
    // is the device's callback length.
    Streamer(bool readerThread, int callbackFrames);
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    // Game thread: a ring for each streamed layer of `event`, its first spans
    // read; null for the other layers and when no ring is free or none can
    // be made (that layer is not heard).
    void claim(const RtEvent& event, StreamRing* rings[kMaxLayers]);
    // Game thread, once the mixer has reported the instance's end.
    void release(StreamRing* rings[kMaxLayers]);
    // Fills every claimed ring up to its capacity.
    void topUp();

private:
    void fill(StreamRing& ring, int spans); // under the lock
    void fillAll();                         // under the lock
    void run();

    const bool threaded_;
    const std::uint64_t callbackFrames_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<StreamRing> rings_[kMaxStreams]; // made when first needed: most games stream a few layers
    std::thread thread_;
};

} // namespace chime::detail
