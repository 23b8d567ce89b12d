// Limiter: a look-ahead peak limiter, the master bus's and the sound
// generator's. It hears its input lookAheadFrames() ahead of what it gives
// out, so its gain is already down when a peak arrives: no output sample
// passes the ceiling, and signals that stay under it come out untouched
// (only delayed). Both channels take the same gain, so the stereo image stays.
//
// The gain is worked out on a fixed grid of kSegmentFrames-frame segments
// counted from the first frame ever given, never from a call's start, so
// any split of the same frames into calls gives the same output, bit for
// bit. For each segment its peak asks for a gain (ceiling / peak, or 1);
// each segment boundary takes the lower ask of its two neighbours, holds it
// back over the `attackSegments` boundaries before it, recovers upwards
// with the release, and is averaged over `attackSegments` boundaries, so
// the gain falls in a smooth ramp that ends before the peak and rises back
// gently. Inside a segment the gain runs linearly between its two
// boundaries. A last clamp at the ceiling covers rounding.
//
// The master bus uses the default shape: ceiling 0.8 (-1.9 dBFS), a ramp of
// three segments (2 ms at 48 kHz) and a 200 ms release; its latency is
// kLookAheadFrames (128 frames, 2.7 ms at 48 kHz).
//
// Real-time: process() allocates nothing, takes no lock and accepts any
// number of frames per call. Whole buffers and loops: LimitBuffer.h.
#pragma once
#include <cstdint>

namespace chime::dsp {

class Limiter {
public:
    static constexpr int kSegmentFrames = 32;
    static constexpr int kMaxAttackSegments = 8;
    // The master bus's shape.
    static constexpr int kAttackSegments = 3;
    static constexpr int kLookAheadFrames = (kAttackSegments + 1) * kSegmentFrames;
    static constexpr float kCeiling = 0.8f;

    struct Shape {
        float ceiling = kCeiling;             // linear, > 0
        int attackSegments = kAttackSegments; // 1..kMaxAttackSegments: the ramp's length
        float releaseSeconds = 0.2f;          // time constant of the gain's recovery
        bool reportGains = false;             // process() may be asked for the gain of each frame
    };

    explicit Limiter(int sampleRate); // the master bus's shape
    Limiter(int sampleRate, Shape shape);

    // Takes n frames and gives out n frames, the input of lookAheadFrames()
    // frames before (silence at first), limited. The outputs must not
    // overlap the inputs. With reportGains, `gains` (when not null) gets the
    // gain each output frame was given.
    void process(const float* inL, const float* inR, int n, float* outL, float* outR, float* gains = nullptr);

    int lookAheadFrames() const { return (attackSegments_ + 1) * kSegmentFrames; }
    // The gain at the newest segment boundary worked out, which reaches the
    // output lookAheadFrames() later (1 when nothing is limited).
    float gain() const { return boundaryGain_; }
    // Nothing asked for a gain under 1 in the last segments: the frames pass as they are.
    bool idle() const { return idle_; }
    // Samples the last clamp cut by more than rounding (1e-6): the gain
    // should have been lower, so this stays 0 unless the limiter is wrong.
    std::uint64_t overshoots() const { return overshoots_; }
    // The lowest gain worked out so far (1 when nothing was ever limited) and
    // the frames worked out at a gain under 1: how deep and how long the
    // limiter has acted.
    float lowestGain() const { return lowestGain_; }
    std::uint64_t framesLimited() const { return framesLimited_; }

private:
    // The delay line: whole segments (so each lies in one piece), room for
    // the longest look-ahead and a block of new frames, taken kBlockFrames at a time.
    static constexpr int kRingFrames = 32 * kSegmentFrames;
    static constexpr int kBlockFrames = kRingFrames - (kMaxAttackSegments + 1) * kSegmentFrames - kSegmentFrames;
    static_assert(kBlockFrames >= 256, "a mixer chunk goes through in one block");

    void closeSegment(std::uint64_t segment);
    float peakOf(int first) const; // of the segment from ring frame `first`
    void applyGain(int first, float from, float to);

    float ceiling_;
    int attackSegments_;
    bool reportGains_;
    float releaseCoefficient_;
    alignas(64) float ringL_[kRingFrames] = {};
    alignas(64) float ringR_[kRingFrames] = {};
    float ringGain_[kRingFrames] = {};        // with reportGains: each frame's gain
    std::uint64_t written_;                   // frames taken, counted as if the look-ahead had been silence
    float lastAsk_ = 1.0f;                    // the previous segment's asked gain
    float bounds_[kMaxAttackSegments] = {};   // the last boundaries' bounds, oldest first
    float envelope_[kMaxAttackSegments] = {}; // the last boundaries' held and released gains
    float boundaryGain_ = 1.0f;               // the gain at the start of the next segment to work out
    std::uint64_t overshoots_ = 0;
    float lowestGain_ = 1.0f;
    std::uint64_t framesLimited_ = 0;
    bool idle_ = true;
};

} // namespace chime::dsp
