// LoadBench: time to load a sound project and its size, and the output
// device's buffer and latency.
//   bench-chime-load [project.fev]
// The project comes from the argument, else $CHIME_BENCH_PROJECT, else
// ./Gemmolia.fev or build/bin/Gemmolia.fev if one exists; failing all of
// these a generated project of similar size (about 20 MB: a minute of music
// in layers, seven effects) is written to the temporary directory.
// mixProjectLikeTheGame plays the project as the game does, offline.
// DeviceOpen opens SDL's output (SDL_AUDIODRIVER picks the driver; dummy when
// unset and no card is found) and reports the obtained buffer in frames and
// the latency it gives, frames / rate.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>
#include "platform/chime/Chime.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"
#include "bench/chime/OfflineSystem.h"

namespace {

using namespace chime;

std::string g_project;

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 where there is none.
double statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    double value = 0;
    while (in >> key) {
        if (key == std::string(field) + ":") {
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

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
    if (writeProjectFile(p, path.c_str()) != OK) std::fprintf(stderr, "cannot write %s\n", path.c_str());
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
        bool loaded = false;
        {
            bench::OfflineSystem offline(state);
            state.ResumeTiming();
            loaded = offline.ok && offline.check(offline.es->load(g_project.c_str(), nullptr, nullptr));
            state.PauseTiming();
        } // released outside the timing
        state.ResumeTiming();
        if (!loaded) break;
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(g_project)) / 1e6;
}

void deviceOpen(benchmark::State& state) {
    int frames = 0, rate = 0;
    for (auto _ : state) {
        EventSystem* es = nullptr;
        System* sys = nullptr;
        int drivers = 0;
        Result r = EventSystem_Create(&es);
        if (r == OK) r = es->getSystemObject(&sys);
        if (r == OK) r = sys->getNumDrivers(&drivers);
        if (r == OK && drivers == 0) r = sys->setOutput(OUTPUTTYPE_NOSOUND);
        if (r == OK) r = es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL);
        if (r == OK) r = sys->getObtainedFormat(&rate, nullptr, &frames);
        if (es) es->release();
        if (r != OK) {
            state.SkipWithError(errorString(r));
            break;
        }
    }
    state.counters["buffer_frames"] = frames;
    state.counters["latency_ms"] = rate > 0 ? 1000.0 * frames / rate : 0.0;
}

// The project as the game plays it: the music with its parameters moving
// every frame, and 15 one-shots a second of every kind; one second of output
// per iteration, mixed offline in 512-frame callbacks.
void mixProjectLikeTheGame(benchmark::State& state) {
    bench::OfflineSystem offline(state);
    EventSystem* es = offline.es;
    EventProject* project = nullptr;
    int count = 0;
    if (!offline.ok || !offline.check(es->load(g_project.c_str(), nullptr, &project)) ||
        !offline.check(project->getNumEvents(&count)))
        return;
    std::vector<std::string> oneShots;
    Event* music = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* path = nullptr;
        Event* e = nullptr;
        int parameters = 0;
        if (!offline.check(project->getEventPath(i, &path)) || !offline.check(es->getEvent(path, EVENT_DEFAULT, &e)) ||
            !offline.check(e->getNumParameters(&parameters)))
            return;
        if (parameters > 0 && !music)
            music = e;
        else
            oneShots.push_back(path);
    }
    std::vector<EventParameter*> params;
    if (music) {
        int n = 0;
        if (!offline.check(music->getNumParameters(&n))) return;
        for (int k = 0; k < n; ++k) {
            EventParameter* p = nullptr;
            if (!offline.check(music->getParameterByIndex(k, &p))) return;
            params.push_back(p);
        }
        music->start();
    }
    std::vector<float> out(512 * 2);
    int frame = 0;
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += 800) { // 60 game frames
            for (EventParameter* p : params) p->setValue(float(frame % 600) / 100.0f);
            if (frame % 4 == 0 && !oneShots.empty()) {
                Event* e = nullptr;
                if (es->getEvent(oneShots[std::size_t(frame) % oneShots.size()].c_str(), EVENT_DEFAULT, &e) == OK)
                    e->start();
            }
            es->update();
            ++frame;
            for (int k = 0; k < 800; k += 400)
                if (!offline.check(offline.sys->renderOffline(out.data(), 400))) return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    MixStats s;
    if (offline.check(offline.sys->getStats(&s))) state.counters["voices_peak"] = s.voicesPeak;
}

BENCHMARK(readProjectFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(mixProjectLikeTheGame)->Unit(benchmark::kMillisecond);
BENCHMARK(eventSystemLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(deviceOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        g_project = argv[1];
    else if (const char* env = std::getenv("CHIME_BENCH_PROJECT"))
        g_project = env;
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
        Result r = EventSystem_Create(&es);
        if (r == OK) r = es->getSystemObject(&sys);
        if (r == OK) r = sys->setOutput(OUTPUTTYPE_OFFLINE);
        if (r == OK) r = es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL);
        const double rss0 = statusKiB("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        if (r == OK) r = es->load(g_project.c_str(), nullptr, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("first load in this process: %.1f ms (%s)\n", ms, errorString(r));
        // What the loaded project keeps resident, then with the music and
        // every effect playing for two seconds (the streamed layers' rings).
        const double loaded = statusKiB("VmRSS");
        EventProject* project = nullptr;
        int count = 0;
        if (r == OK && es->load(g_project.c_str(), nullptr, &project) == OK && project->getNumEvents(&count) == OK) {
            for (int i = 0; i < count; ++i) {
                const char* path = nullptr;
                Event* e = nullptr;
                if (project->getEventPath(i, &path) == OK && es->getEvent(path, EVENT_DEFAULT, &e) == OK) e->start();
            }
            std::vector<float> out(2 * 4096);
            for (int done = 0; done < 96000; done += 4096) {
                if (sys->renderOffline(out.data(), 4096) != OK) break;
                es->update();
            }
        }
        std::printf("resident after the first load: +%.1f MiB; after a second load and 2 s played: +%.1f MiB\n",
                    (loaded - rss0) / 1024.0, (statusKiB("VmRSS") - rss0) / 1024.0);
        if (es) es->release();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
