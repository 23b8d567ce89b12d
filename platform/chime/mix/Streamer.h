// Streamer: plays the music's layers from the open project file (or, for an
// Ogg Vorbis layer of a project held in memory, from there) instead of from
// samples in memory. Each playing streamed layer has a ring of spans (the
// same spans the mixer decodes: four mono or two stereo ADPCM blocks, or as
// many 16-bit frames, which is what an Ogg Vorbis layer's spans are decoded
// to) that the streamer's filler keeps ahead of the mixer, about a third of
// a second of stereo sound or two device callbacks' worth, whichever is
// more. The mixer takes spans from the ring with two atomic counters and
// never waits: a span that is not there (the filler fell behind, the file
// was cut short or its bytes changed since they were checked) plays as
// silence, and the filler skips ahead to where the mixer is. The open
// descriptor keeps a replaced or deleted file readable.
//
// Who fills (Filling): a reader thread of the streamer's own; the game's
// frame loop in slices (pump(), where there are no threads: the browser);
// or the caller of offline rendering (topUp(), so that offline output never
// depends on timing). A layer whose bytes come late (LateBytes.h) gets no
// span until admit() says they are in: its instance waits at its first frame. The filler reads and decodes with no lock held; it
// takes the streamer's lock only to choose a ring and to hand a finished
// span over, and looks for the stop between spans (and between the pages
// of one), so neither the game thread nor the end of the program ever
// waits for a read.
//
// Threads: claim/primed/release from the game thread, take() from the mixer,
// the filler as above. The game thread and the filler share the lock; the
// mixer never touches it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include "platform/chime/mix/Runtime.h"
#include "platform/chime/project/Adpcm.h"

namespace chime::vorbis {
class VorbisStream;
}

namespace chime::detail {

// Spans per ring: at least this many (16384 stereo or 32768 mono frames),
// more when two device callbacks would take more.
constexpr std::uint32_t kMinStreamSpans = 32;
constexpr int kMaxStreams = 32; // rings: layers streamed at once, over all instances
constexpr std::size_t kMaxSpanBytes = std::size_t(adpcm::kSpanSamples) * 2;

// The frames and bytes of one span of a layer (the last span may hold fewer).
inline std::uint32_t streamSpanFrames(int channels) { return adpcm::spanFrames(channels); }
inline std::uint32_t streamSpanBytes(bool adpcmBlocks, int channels) {
    return spanBytes(adpcmBlocks ? SampleEncoding::ImaAdpcm : SampleEncoding::Pcm16, channels);
}

struct StreamSpan {
    std::uint64_t seq = 0;             // its place in the ring's sequence
    std::uint32_t span = 0;            // which span of the layer
    bool silent = true;                // not read whole, or not what was checked
    std::int16_t follower[2] = {};     // the frame after the span's last (the loop's first after the layer's end)
    std::uint8_t bytes[kMaxSpanBytes]; // ADPCM blocks as stored in the file, else 16-bit frames
};

struct StreamRing {
    StreamRing();
    ~StreamRing();
    // The mixer and the filler: spans [consumed, ready) of the sequence are
    // in `spans`, span s at spans[s % capacity].
    std::atomic<std::uint64_t> ready{0};
    std::atomic<std::uint64_t> consumed{0};
    // Set by the game thread while the ring is free.
    std::unique_ptr<StreamSpan[]> spans;
    std::uint32_t capacity = 0;
    std::uint32_t prime = 0; // spans to hold before the mixer starts taking
    // The game thread and the filler, under the streamer's lock.
    const RtLayer* layer = nullptr; // null: free
    bool busy = false;              // the filler is making a span for it, the lock released
    std::uint64_t produced = 0;
    // The filler's own, while it works on the ring: an Ogg Vorbis layer's decoder.
    std::unique_ptr<vorbis::VorbisStream> decoder;
    const RtLayer* decoderLayer = nullptr;
    std::int16_t loopFirst[2] = {}; // the layer's first frame, once decoded
    bool loopFirstKnown = false;
};

// Mixer thread: fills `decoded` with span `n` of a streamed layer, taken from
// its ring, and after its frames the frame that follows; silence when the
// ring does not hold it (or there is no ring).
void takeSpan(const RtLayer& l, StreamRing* ring, std::uint32_t n, std::int16_t* decoded);

enum class Filling {
    ReaderThread, // a thread of the streamer's own, started with the first claim
    FrameLoop,    // pump() from the game's update, a few spans at a time
    Caller,       // topUp() before each block of offline rendering
};

class Streamer {
public:
    // `callbackFrames` is the device's callback length (or the offline
    // block, between two top-ups).
    Streamer(Filling filling, int callbackFrames);
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    Filling filling() const { return filling_; }
    // Game thread: a ring for each streamed layer of `event`; null for the
    // other layers and when no ring is free or none can be made (that layer
    // is not heard). Reads nothing: the filler makes the first spans.
    void claim(const RtEvent& event, StreamRing* rings[kMaxLayers]);
    // Game thread: every claimed ring of the event holds its first spans, so
    // the mixer may start on it (lock-free).
    static bool primed(const RtEvent& event, StreamRing* const rings[kMaxLayers]);
    // Game thread, once the mixer has reported the instance's end (or before
    // it was ever started).
    void release(StreamRing* rings[kMaxLayers]);
    // Game thread: a layer whose bytes came late has been checked (`good`:
    // it passed): from now on it is streamed, or, failed, heard as silence.
    // `spanSums` are the checksums the check gave a 16-bit or ADPCM layer.
    void admit(RtLayer& layer, bool good, const std::uint32_t* spanSums);
    // Caller: fills every claimed ring up to its capacity.
    void topUp();
    // FrameLoop: makes at most `spans` spans, the emptiest rings first.
    void pump(int spans);

private:
    // Makes one span for the claimed ring with the fewest ahead; false when
    // every ring is full. Reads with the lock released.
    bool fillOne(std::unique_lock<std::mutex>& lock);
    void run();

    const Filling filling_;
    const std::uint64_t callbackFrames_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool wanted_ = false;                            // a ring was claimed: the reader looks at once
    std::atomic<bool> stop_{false};                  // the same, for a read in progress
    std::unique_ptr<StreamRing> rings_[kMaxStreams]; // made when first needed: most games stream a few layers
    std::thread thread_;
};

} // namespace chime::detail
