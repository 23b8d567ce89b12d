// Mixer: commands, voice allocation and stealing, the per-voice mixing with
// gain ramps, and the master bus through the limiter. Everything reached from render()
// works on memory allocated in the constructor.
#include "platform/chime/mix/Mixer.h"

#include <algorithm>
#include <cmath>

namespace chime::detail {

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;

} // namespace

Mixer::Mixer(int maxVoices, int sampleRate, bool interpolate)
    : maxVoices_(std::clamp(maxVoices, 1, kMaxVoices)), sampleRate_(sampleRate),
      fracMask_(interpolate ? 0xffffffffull : 0), rampFrames_(std::max(1, sampleRate / 100)), // 10 ms
      fadeFrames_(std::max(1, sampleRate / 200)),                                             // 5 ms
      stealFrames_(std::max(1, sampleRate / 500)),                                            // 2 ms
      fadeInFrames_(std::max(1, sampleRate / 10)),                                            // 100 ms
      voices_(new Voice[std::size_t(std::clamp(maxVoices, 1, kMaxVoices))]), instances_(new Instance[kMaxInstances]),
      limiter_(sampleRate) {}

bool Mixer::nextFinished(int* instance) {
    std::uint16_t id;
    if (!finished_.pop(&id)) return false;
    *instance = id;
    return true;
}

MixStats Mixer::stats() const {
    MixStats s;
    s.voicesPlaying = voicesPlaying_.load(std::memory_order_acquire);
    s.voicesPeak = voicesPeak_.load(std::memory_order_relaxed);
    s.maxVoices = maxVoices_;
    s.framesMixed = framesMixed_.load(std::memory_order_acquire);
    s.voicesStolen = voicesStolen_.load(std::memory_order_relaxed);
    s.startsDropped = startsDropped_.load(std::memory_order_relaxed);
    s.outputPeak = outputPeak_.load(std::memory_order_relaxed);
    s.limiterLowestGain = limiterLowestGain_.load(std::memory_order_relaxed);
    s.framesLimited = framesLimited_.load(std::memory_order_relaxed);
    return s;
}

// -- Commands -------------------------------------------------------------------

void Mixer::runCommand(const Command& c) {
    if (c.instance >= kMaxInstances) return;
    Instance& inst = instances_[c.instance];
    switch (c.type) {
        case CommandType::SetParameter:
            if (c.parameter < kMaxParameters) inst.values[c.parameter] = c.value;
            break;
        case CommandType::Start:
            if (c.event) start(c.instance, c.event, c.streams);
            break;
        case CommandType::Stop:
            if (inst.voices > 0) inst.stopping = true; // a finished instance has nothing to stop
            break;
    }
}

void Mixer::start(int id, const RtEvent* event, StreamRing* const* streams) {
    Instance& inst = instances_[id];
    if (inst.voices > 0) return; // already playing: the game side never sends this
    inst.event = event;
    inst.stopping = false;
    inst.streams = streams;
    inst.waiting = false;
    for (int i = 0; streams && i < event->layerCount; ++i) inst.waiting = inst.waiting || streams[i];
    for (int i = 0; i < event->layerCount; ++i) {
        Voice* v = allocateVoice(id);
        if (!v) {
            startsDropped_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const RtLayer& layer = event->layers[i];
        v->active = true;
        v->instance = id;
        v->layer = i;
        v->order = nextOrder_++;
        v->main = Playback{};
        v->main.layer = &layer;
        v->main.stream = streams ? streams[i] : nullptr;
        v->main.looping = event->looping;
        v->main.gain = v->main.target = layerGain(*event, layer, inst.values);
        if (event->looping) {
            const float target = v->main.gain;
            v->main.gain = v->main.target = 0.0f;
            setRamp(v->main, target, fadeInFrames_);
            v->main.fadingIn = true;
        }
        ++inst.voices;
    }
    if (inst.voices == 0) finish(id);
}

Mixer::Voice* Mixer::allocateVoice(int forInstance) {
    Voice* freeWithTail = nullptr;
    for (int i = 0; i < maxVoices_; ++i) {
        Voice& v = voices_[i];
        if (v.active) continue;
        if (!v.tailActive) return &v;
        if (!freeWithTail) freeWithTail = &v;
    }
    if (freeWithTail) return freeWithTail;

    // Steal the quietest one-shot voice, the oldest among equals.
    Voice* victim = nullptr;
    float victimLevel = 0.0f;
    for (int i = 0; i < maxVoices_; ++i) {
        Voice& v = voices_[i];
        if (v.main.looping || v.instance == forInstance) continue;
        const float level = v.main.gain; // the gain it plays at: curves, layer and event volume
        if (!victim || level < victimLevel || (level == victimLevel && v.order < victim->order)) {
            victim = &v;
            victimLevel = level;
        }
    }
    if (!victim) return nullptr;
    victim->tail = victim->main;
    victim->tailActive = true;
    victim->tail.target = 0.0f;
    victim->tail.rampLeft = stealFrames_;
    victim->tail.rampFrom = victim->tail.gain;
    victim->tail.rampDone = 0;
    victim->tail.gainStep = -victim->tail.gain / float(stealFrames_);
    voicesStolen_.fetch_add(1, std::memory_order_relaxed);
    endVoice(*victim);
    return victim;
}

void Mixer::endVoice(Voice& v) {
    v.active = false;
    Instance& inst = instances_[v.instance];
    if (--inst.voices == 0) finish(v.instance);
    v.instance = -1;
}

void Mixer::finish(int instance) {
    Instance& inst = instances_[instance];
    inst.stopping = false;
    // Each start ends in exactly one note and at most kMaxInstances are
    // outstanding, so this ring cannot be full; a failed push is impossible.
    finished_.push(std::uint16_t(instance));
}

// -- Mixing ---------------------------------------------------------------------

void Mixer::setRamp(Playback& p, float target, int frames) {
    if (target == p.target) return;
    // A new level during the fade-in is reached where the fade would have
    // ended; a fade to silence (a stop) keeps its own length.
    if (p.fadingIn && p.rampLeft > 0 && target > 0.0f) frames = std::max(frames, p.rampLeft);
    p.fadingIn = p.fadingIn && p.rampLeft > 0 && target > 0.0f;
    p.target = target;
    p.rampLeft = frames;
    p.rampFrom = p.gain;
    p.rampDone = 0;
    p.gainStep = (target - p.gain) / float(frames);
}

namespace {

// Adds frames [idx, idx + n) of a layer at 1:1 rate. The gain is per frame:
// frame i gets g + step * (done + i + 1), g being the gain the ramp started
// from and done the frames of it already played (step is 0 outside a ramp),
// so a ramp gives the same gains however the frames are split into calls.
// Kept branch-free so that the compiler can vectorise the constant-gain case.
template <bool Stereo>
void addDirect(const std::int16_t* s, std::uint32_t idx, int n, float g, float step, int done, float* __restrict accL,
               float* __restrict accR) {
    const std::int16_t* __restrict src = s + std::size_t(idx) * (Stereo ? 2 : 1);
    if (step == 0.0f) {
        const float k = g * kSampleScale;
        for (int i = 0; i < n; ++i) {
            if constexpr (Stereo) {
                accL[i] += float(src[2 * i]) * k;
                accR[i] += float(src[2 * i + 1]) * k;
            } else {
                const float v = float(src[i]) * k;
                accL[i] += v;
                accR[i] += v;
            }
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float k = (g + step * float(done + i + 1)) * kSampleScale;
        if constexpr (Stereo) {
            accL[i] += float(src[2 * i]) * k;
            accR[i] += float(src[2 * i + 1]) * k;
        } else {
            const float v = float(src[i]) * k;
            accL[i] += v;
            accR[i] += v;
        }
    }
}

// Adds n frames from a layer at another rate, reading at 32.32 position
// `pos` advancing by `inc`, linear between neighbours (fracMask 0: nearest
// lower frame). The caller makes sure every frame read has a successor.
template <bool Stereo>
void addResampled(const std::int16_t* s, std::uint64_t pos, std::uint64_t inc, std::uint64_t fracMask, int n, float g,
                  float step, int done, float* __restrict accL, float* __restrict accR) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t idx = std::uint32_t(pos >> 32);
        const float t = float(std::int32_t((pos & fracMask) >> 1)) * (1.0f / 2147483648.0f);
        const float k = (g + step * float(done + i + 1)) * kSampleScale;
        if constexpr (Stereo) {
            const float l0 = s[2 * idx], r0 = s[2 * idx + 1], l1 = s[2 * idx + 2], r1 = s[2 * idx + 3];
            accL[i] += (l0 + (l1 - l0) * t) * k;
            accR[i] += (r0 + (r1 - r0) * t) * k;
        } else {
            const float m0 = s[idx], m1 = s[idx + 1];
            const float v = (m0 + (m1 - m0) * t) * k;
            accL[i] += v;
            accR[i] += v;
        }
        pos += inc;
    }
}

} // namespace

namespace {

// Fills `decoded` with span `n` of an ADPCM layer (adpcm::spanBlocks of
// them from block n * spanBlocks) and, after its frames, the frame that follows: the next block's first
// (exact, from its header), after the layer's last block its first frame
// when looping, else silence.
void loadSpan(const RtLayer& l, bool looping, std::uint32_t n, std::int64_t* held, std::int16_t* decoded) {
    const int channels = l.channels;
    const std::uint64_t size = adpcm::blockBytes(channels);
    const std::uint64_t spanBlocks = std::uint64_t(adpcm::spanBlocks(channels));
    const std::uint64_t first = std::uint64_t(n) * adpcm::spanFrames(channels);
    const int count = int(std::min<std::uint64_t>(adpcm::spanFrames(channels), l.frames - first));
    const std::uint8_t* blocks = l.blocks + std::uint64_t(n) * spanBlocks * size;
    adpcm::decodeBlocks(blocks, channels, count, decoded);
    std::int16_t* after = decoded + std::size_t(count) * std::size_t(channels);
    const bool last = first + std::uint64_t(count) >= l.frames;
    for (int c = 0; c < channels; ++c) {
        if (!last)
            after[c] = adpcm::firstSample(blocks + spanBlocks * size, c);
        else
            after[c] = looping ? adpcm::firstSample(l.blocks, c) : std::int16_t(0);
    }
    *held = n;
}

// Adds the frame at 32.32 position `pos` of a 16-bit layer when it is the
// layer's last: the frame after it is the first one when looping, else silence.
void addLastFrame(const RtLayer& l, std::uint64_t pos, std::uint64_t fracMask, bool looping, float g, float* accL,
                  float* accR) {
    const std::int16_t* s = l.samples;
    const std::uint32_t idx = std::uint32_t(pos >> 32);
    const float t = float(std::int32_t((pos & fracMask) >> 1)) * (1.0f / 2147483648.0f);
    if (l.channels == 2) {
        const float l0 = s[2 * idx], r0 = s[2 * idx + 1];
        const float l1 = looping ? s[0] : 0.0f, r1 = looping ? s[1] : 0.0f;
        *accL += (l0 + (l1 - l0) * t) * g;
        *accR += (r0 + (r1 - r0) * t) * g;
    } else {
        const float m0 = s[idx], m1 = looping ? s[0] : 0.0f;
        const float v = (m0 + (m1 - m0) * t) * g;
        *accL += v;
        *accR += v;
    }
}

// The frames of a layer that lie in memory around a playback's position: all
// of a 16-bit layer, or the decoded span of an ADPCM one, which also holds
// the frame after its last (so resampling never reads past it).
struct SourceRun {
    const std::int16_t* samples; // frame `first` of the layer at samples[0]
    std::uint64_t first;
    std::uint64_t end;   // one past the run's last frame
    bool followerStored; // samples holds frame `end` (or what follows the layer's end)
};

SourceRun pcmRun(const RtLayer& l) { return {l.samples, 0, l.frames, false}; }

SourceRun streamRun(const RtLayer& l, StreamRing* ring, std::uint32_t idx, std::int64_t* held, std::int16_t* decoded) {
    const std::uint32_t spanFrames = streamSpanFrames(l.channels);
    const std::uint32_t span = idx / spanFrames;
    if (*held != std::int64_t(span)) {
        takeSpan(l, ring, span, decoded);
        *held = span;
    }
    const std::uint64_t first = std::uint64_t(span) * spanFrames;
    return {decoded, first, std::min<std::uint64_t>(first + spanFrames, l.frames), true};
}

SourceRun blockRun(const RtLayer& l, bool looping, std::uint32_t idx, std::int64_t* held, std::int16_t* decoded) {
    const std::uint32_t spanFrames = adpcm::spanFrames(l.channels);
    const std::uint32_t span = idx / spanFrames;
    if (*held != std::int64_t(span)) loadSpan(l, looping, span, held, decoded);
    const std::uint64_t first = std::uint64_t(span) * spanFrames;
    return {decoded, first, std::min<std::uint64_t>(first + spanFrames, l.frames), true};
}

} // namespace

template <Mixer::Source From>
bool Mixer::mixLayer(Playback& p, int frames) {
    const RtLayer& l = *p.layer;
    const std::uint64_t length = std::uint64_t(l.frames) << 32;
    const bool stereo = l.channels == 2;
    constexpr std::uint64_t one = 1ull << 32;
    std::uint64_t pos = p.position;

    int i = 0;
    while (i < frames) {
        if (pos >= length) {
            if (!p.looping) break;
            pos %= length;
        }
        const std::uint32_t idx = std::uint32_t(pos >> 32);
        const SourceRun src = From == Source::Blocks   ? blockRun(l, p.looping, idx, &p.span, p.decoded)
                              : From == Source::Stream ? streamRun(l, p.stream, idx, &p.span, p.decoded)
                                                       : pcmRun(l);
        // A run ends at the chunk's end, the ramp's end or the source run's end.
        int run = frames - i;
        if (p.rampLeft > 0) run = std::min(run, p.rampLeft);
        const float step = p.rampLeft > 0 ? p.gainStep : 0.0f;
        const float from = p.rampLeft > 0 ? p.rampFrom : p.gain;
        const int done = p.rampLeft > 0 ? p.rampDone : 0;
        if (l.step == one) {
            run = int(std::min<std::uint64_t>(std::uint64_t(run), src.end - idx));
            const std::uint32_t at = std::uint32_t(idx - src.first);
            if (stereo)
                addDirect<true>(src.samples, at, run, from, step, done, accL_ + i, accR_ + i);
            else
                addDirect<false>(src.samples, at, run, from, step, done, accL_ + i, accR_ + i);
            pos += std::uint64_t(run) << 32;
        } else {
            const std::uint64_t end = src.end << 32;
            const std::uint64_t left = (end - pos + l.step - 1) / l.step; // frames until the run's end
            run = int(std::min<std::uint64_t>(std::uint64_t(run), left));
            if (!src.followerStored) {
                // While the next source frame exists the loop needs no checks;
                // the last source frame goes through the careful path alone.
                const std::uint64_t lastFrame = end - one;
                const std::uint64_t safe = pos < lastFrame ? (lastFrame - pos + l.step - 1) / l.step : 0;
                run = int(std::min<std::uint64_t>(std::uint64_t(run), safe));
            }
            const std::uint64_t at = pos - (src.first << 32);
            if (run > 0) {
                if (stereo)
                    addResampled<true>(src.samples, at, l.step, fracMask_, run, from, step, done, accL_ + i, accR_ + i);
                else
                    addResampled<false>(src.samples, at, l.step, fracMask_, run, from, step, done, accL_ + i,
                                        accR_ + i);
                pos += l.step * std::uint64_t(run);
            } else if constexpr (From == Source::Pcm) {
                run = 1;
                addLastFrame(l, at, fracMask_, p.looping, (from + step * float(done + 1)) * kSampleScale, accL_ + i,
                             accR_ + i);
                pos += l.step;
            }
        }
        if (p.rampLeft > 0) {
            p.rampLeft -= run;
            p.rampDone += run;
            p.gain = p.rampLeft == 0 ? p.target : p.rampFrom + step * float(p.rampDone);
        }
        i += run;
    }
    p.position = pos;
    return p.looping || pos < length;
}

bool Mixer::mixPlayback(Playback& p, int frames) {
    if (p.layer->stream.streamed()) return mixLayer<Source::Stream>(p, frames);
    return p.layer->blocks ? mixLayer<Source::Blocks>(p, frames) : mixLayer<Source::Pcm>(p, frames);
}

void Mixer::mixChunk(float* out, int frames, int channels) {
    std::fill(accL_, accL_ + frames, 0.0f);
    std::fill(accR_, accR_ + frames, 0.0f);
    int playing = 0;
    for (int i = 0; i < maxVoices_; ++i) {
        Voice& v = voices_[i];
        if (!v.active && !v.tailActive) continue;
        ++playing;
        if (v.tailActive) {
            if (!mixPlayback(v.tail, frames) || v.tail.rampLeft == 0) v.tailActive = false;
        }
        if (!v.active) continue;
        Instance& inst = instances_[v.instance];
        if (inst.waiting) {
            if (inst.stopping) { // stopped before it was heard
                endVoice(v);
                continue;
            }
            if (!Streamer::primed(*inst.event, inst.streams)) continue; // held at its first frame
            inst.waiting = false;
        }
        const RtLayer& layer = inst.event->layers[v.layer];
        if (inst.stopping)
            setRamp(v.main, 0.0f, fadeFrames_);
        else
            setRamp(v.main, layerGain(*inst.event, layer, inst.values), rampFrames_);
        const bool alive = mixPlayback(v.main, frames);
        if (!alive || (inst.stopping && v.main.rampLeft == 0 && v.main.gain <= 0.0f)) endVoice(v);
    }
    // Release: whoever reads this count also sees the end notes pushed above.
    voicesPlaying_.store(playing, std::memory_order_release);
    if (playing > voicesPeak_.load(std::memory_order_relaxed)) voicesPeak_.store(playing, std::memory_order_relaxed);

    // Master bus: the look-ahead limiter, then the device's layout.
    limiter_.process(accL_, accR_, frames, outL_, outR_);
    // The peak in kLanes running maxima, which stay in vector registers.
    constexpr int kLanes = 8;
    float lanes[kLanes] = {};
    for (int i = 0; i < frames; ++i) {
        const float a = std::fabs(outL_[i]), b = std::fabs(outR_[i]);
        const float m = a > b ? a : b;
        float& lane = lanes[i % kLanes];
        lane = lane > m ? lane : m;
    }
    float outPeak = outputPeak_.load(std::memory_order_relaxed);
    for (float v : lanes) outPeak = std::max(outPeak, v);
    if (channels == 2) {
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = outL_[i];
            out[2 * i + 1] = outR_[i];
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            float* frame = out + std::size_t(i) * std::size_t(channels);
            if (channels == 1) {
                frame[0] = 0.5f * (outL_[i] + outR_[i]);
            } else {
                frame[0] = outL_[i];
                frame[1] = outR_[i];
                for (int c = 2; c < channels; ++c) frame[c] = 0.0f;
            }
        }
    }
    outputPeak_.store(outPeak, std::memory_order_relaxed);
    limiterLowestGain_.store(limiter_.lowestGain(), std::memory_order_relaxed);
    framesLimited_.store(limiter_.framesLimited(), std::memory_order_relaxed);
}

void Mixer::render(float* out, int frames, int channels) {
    if (!out || frames <= 0 || channels <= 0) return;
    // Run what has arrived; at most one ring's worth, so a producer that
    // keeps pushing cannot hold the callback here.
    Command c;
    for (std::size_t n = 0; n < kCommandCapacity && commands_.pop(&c); ++n) runCommand(c);
    int done = 0;
    while (done < frames) {
        const int n = std::min(kChunkFrames, frames - done);
        mixChunk(out + std::size_t(done) * std::size_t(channels), n, channels);
        done += n;
    }
    framesMixed_.fetch_add(std::uint64_t(frames), std::memory_order_release); // after this block's end notes
}

} // namespace chime::detail
