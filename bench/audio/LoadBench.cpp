// LoadBench: time to load a sound project and its size, and the output
// device's buffer and latency.
//   bench_audio_load [project.fev]
// The project comes from the argument, else $CHIME_BENCH_PROJECT, else
// ./Gemmolia.fev or build/bin/Gemmolia.fev if one exists; failing all of
// these a generated project of similar size (about 20 MB: a minute of music
// in layers, seven effects) is written to the temporary directory.
// DeviceOpen opens SDL's output (SDL_AUDIODRIVER picks the driver; dummy when
// unset and no card is found) and reports the obtained buffer in frames and
// the latency it gives, frames / rate.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include "platform/chime/Chime.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"

namespace {

using namespace chime;

std::string g_project;

std::string generatedProject() {
    const auto path = std::filesystem::temp_directory_path() / "chime_bench_project.fev";
    ProjectData p;
    ProjectEvent music;
    music.path = "Gemmolia/Music/Music_Ingame";
    music.looping = true;
    music.parameters = {{"Density", 0, 10, 0}, {"Time", 0, 1, 0}, {"Start", 0, 1, 0}};
    for (int i = 0; i < 5; ++i) {
        ProjectLayer l;
        l.channels = 2;
        l.samples.resize(48000u * 40u * 2u);
        for (std::size_t k = 0; k < l.samples.size(); ++k)
            l.samples[k] = std::int16_t(6000.0 * std::sin(double(k) * 0.01 * (i + 1)));
        l.curves = {{i % 3, {{0, 0}, {1, 1}}}};
        music.layers.push_back(l);
    }
    p.events.push_back(music);
    for (int i = 0; i < 7; ++i) {
        ProjectEvent e;
        e.path = "Gemmolia/OneShot/Effect" + std::to_string(i);
        ProjectLayer l;
        l.samples.resize(48000);
        for (std::size_t k = 0; k < l.samples.size(); ++k) l.samples[k] = std::int16_t(k * 37 % 20000);
        e.layers = {l};
        p.events.push_back(e);
    }
    writeProjectFile(p, path.c_str());
    return path.string();
}

void readProjectFileOnly(benchmark::State& state) {
    for (auto _ : state) {
        ProjectData p;
        if (readProjectFile(g_project.c_str(), &p) != OK) state.SkipWithError("the project does not load");
        benchmark::DoNotOptimize(p.events.data());
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(g_project)) / 1e6;
}

void eventSystemLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EventSystem* es = nullptr;
        System* sys = nullptr;
        EventSystem_Create(&es);
        es->getSystemObject(&sys);
        sys->setOutput(OUTPUTTYPE_OFFLINE);
        es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL);
        state.ResumeTiming();
        if (es->load(g_project.c_str(), nullptr, nullptr) != OK) state.SkipWithError("the project does not load");
        state.PauseTiming();
        es->release();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(g_project)) / 1e6;
}

void deviceOpen(benchmark::State& state) {
    int frames = 0, rate = 0;
    for (auto _ : state) {
        EventSystem* es = nullptr;
        System* sys = nullptr;
        EventSystem_Create(&es);
        es->getSystemObject(&sys);
        int drivers = 0;
        sys->getNumDrivers(&drivers);
        if (drivers == 0) sys->setOutput(OUTPUTTYPE_NOSOUND);
        const Result r = es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL);
        if (r != OK) state.SkipWithError(errorString(r));
        sys->getObtainedFormat(&rate, nullptr, &frames);
        es->release();
    }
    state.counters["buffer_frames"] = frames;
    state.counters["latency_ms"] = rate > 0 ? 1000.0 * frames / rate : 0.0;
}

BENCHMARK(readProjectFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(eventSystemLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(deviceOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) g_project = argv[1];
    else if (const char* env = std::getenv("CHIME_BENCH_PROJECT")) g_project = env;
    else {
        for (const char* candidate : {"Gemmolia.fev", "build/bin/Gemmolia.fev"})
            if (std::filesystem::exists(candidate)) {
                g_project = candidate;
                break;
            }
    }
    if (g_project.empty()) g_project = generatedProject();
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::printf("project: %s (%.1f MB)\n", g_project.c_str(), double(std::filesystem::file_size(g_project)) / 1e6);
    {
        // The game loads once, in a fresh process: time that first load too.
        EventSystem* es = nullptr;
        System* sys = nullptr;
        EventSystem_Create(&es);
        es->getSystemObject(&sys);
        sys->setOutput(OUTPUTTYPE_OFFLINE);
        es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL);
        const auto t0 = std::chrono::steady_clock::now();
        const Result r = es->load(g_project.c_str(), nullptr, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("first load in this process: %.1f ms (%s)\n", ms, errorString(r));
        es->release();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
