// MixerBench: CPU time of Chime's mixer per second of 48 kHz stereo output
// with 100 voices playing (the game's channel count), for plain, curve-driven
// and resampled layers, and for ADPCM layers (decoded block by block as they play). Each iteration renders one second offline in 512-frame
// callbacks, so the time per iteration is the cost of one second of audio.
//   bench-chime-mixer [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>
#include "platform/chime/Chime.h"
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/ProjectWriter.h"
#include "bench/chime/OfflineSystem.h"

namespace {

using namespace chime;

enum class Kind { Plain, Curves, Resampled, Adpcm, AdpcmResampled };

ProjectLayer tone(double f, int frames, int channels, int rate) {
    ProjectLayer l;
    l.channels = channels;
    l.sampleRate = rate;
    l.samples.resize(std::size_t(frames) * std::size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            l.samples[std::size_t(i * channels + c)] =
                std::int16_t(8000.0 * std::sin(2.0 * std::numbers::pi * f * (i + 17 * c) / rate));
    return l;
}

// Looping events (so the voices keep playing), one layer each, half of them
// stereo; with curves, three parameters shape every layer.
ProjectData project(Kind kind) {
    ProjectData p;
    for (int i = 0; i < 4; ++i) {
        ProjectEvent e;
        e.path = "loop" + std::to_string(i);
        e.looping = true;
        const int rate = kind == Kind::Resampled || kind == Kind::AdpcmResampled ? 44100 : 48000;
        ProjectLayer l = tone(220.0 * (i + 1), rate * 2, 1 + i % 2, rate);
        if (kind == Kind::Adpcm || kind == Kind::AdpcmResampled) adpcm::compressLayer(l);
        if (kind == Kind::Curves) {
            e.parameters = {{"Density", 0, 10, 0}, {"Time", 0, 1, 0}, {"Start", 0, 1, 0}};
            l.curves = {
                {0, {{0, 0.2f}, {2, 0.5f}, {5, 0.8f}, {10, 1}}}, {1, {{0, 1}, {1, 0.5f}}}, {2, {{0, 0}, {1, 1}}}};
        }
        e.layers = {l};
        p.events.push_back(e);
    }
    return p;
}

void mixOneSecond(benchmark::State& state, Kind kind) {
    bench::OfflineSystem offline(state);
    std::vector<std::uint8_t> bytes;
    if (!offline.ok || !offline.check(writeProject(project(kind), &bytes)) ||
        !offline.check(offline.es->loadMemory(bytes.data(), bytes.size(), nullptr)))
        return;
    std::vector<EventParameter*> params;
    for (int v = 0; v < 100; ++v) {
        Event* e = nullptr;
        if (!offline.check(offline.es->getEvent(("loop" + std::to_string(v % 4)).c_str(), EVENT_DEFAULT, &e))) return;
        if (kind == Kind::Curves) {
            for (const char* n : {"Density", "Time", "Start"}) {
                EventParameter* p = nullptr;
                if (!offline.check(e->getParameter(n, &p))) return;
                p->setValue(0.5f);
                params.push_back(p);
            }
        }
        e->start();
    }
    std::vector<float> out(512 * 2);
    float value = 0.0f;
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += 512) {
            // Parameters move every "frame" as the game writes them.
            if (kind == Kind::Curves && done % 800 < 512) {
                value = value > 9.0f ? 0.0f : value + 0.1f;
                for (EventParameter* p : params) p->setValue(value);
            }
            if (!offline.check(offline.sys->renderOffline(out.data(), std::min(512, 48000 - done)))) return;
        }
        offline.es->update();
        benchmark::DoNotOptimize(out.data());
    }
    MixStats s;
    if (offline.check(offline.sys->getStats(&s))) state.counters["voices"] = s.voicesPlaying;
}

BENCHMARK_CAPTURE(mixOneSecond, plain_100_voices, Kind::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, curves_100_voices, Kind::Curves)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, resampled_100_voices, Kind::Resampled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, adpcm_100_voices, Kind::Adpcm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixOneSecond, adpcm_resampled_100_voices, Kind::AdpcmResampled)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
