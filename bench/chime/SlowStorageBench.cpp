// SlowStorageBench: what the game's frames and its exit wait for when the
// sound project lies on slow storage. Meant to run under the slow-storage
// library (bench/support/SlowPread.cpp), as bench/chime/slow-storage.sh runs it:
//   LD_PRELOAD=build/lib/libbench_slow_pread.so bench-chime-slow-storage [project.fev]
// It loads the project (the default Gemmolia.fev), plays the music on the
// no-sound output (mixed on its timer thread, read by the reader thread) for
// ten seconds of 60 Hz frames as the game does (the parameters written, an
// effect every half second, the music stopped and started again every two
// seconds, the update), and prints how long the load took, the longest
// frame's engine calls, how many frames' calls took over a millisecond, and
// how long release took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include "platform/chime/Chime.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

} // namespace

int main(int argc, char** argv) {
    using namespace chime;
    const char* path = argc > 1 ? argv[1] : "Gemmolia.fev";
    EventSystem* es = nullptr;
    System* sys = nullptr;
    if (EventSystem_Create(&es) != OK || es->getSystemObject(&sys) != OK || sys->setOutput(OUTPUTTYPE_NOSOUND) != OK ||
        es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL) != OK) {
        std::fprintf(stderr, "slow-storage: the engine does not start\n");
        return 1;
    }
    const Clock::time_point loadStart = Clock::now();
    if (es->load(path, nullptr, nullptr) != OK) {
        std::fprintf(stderr, "slow-storage: %s does not load\n", path);
        return 1;
    }
    const double loadMs = msSince(loadStart);
    Event* music = nullptr;
    EventParameter *density = nullptr, *start = nullptr;
    if (es->getEvent("Gemmolia/Music/Music_Ingame", EVENT_DEFAULT, &music) != OK ||
        music->getParameter("Density", &density) != OK || music->getParameter("Start", &start) != OK) {
        std::fprintf(stderr, "slow-storage: %s has no music\n", path);
        return 1;
    }
    constexpr int kFrames = 600;
    double longest = 0.0;
    int overAMillisecond = 0;
    Clock::time_point next = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        const Clock::time_point t = Clock::now();
        if (frame % 120 == 0) (void)music->start();
        if (frame % 120 == 100) (void)music->stop();
        (void)density->setValue(float(frame % 300) / 100.0f);
        (void)start->setValue(1.0f);
        if (frame % 30 == 0) {
            Event* shot = nullptr;
            if (es->getEvent("Gemmolia/OneShot/Slip_Cellule", EVENT_DEFAULT, &shot) == OK) (void)shot->start();
        }
        (void)es->update();
        const double ms = msSince(t);
        longest = std::max(longest, ms);
        overAMillisecond += ms > 1.0;
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    MixStats stats;
    (void)sys->getStats(&stats);
    const Clock::time_point releaseStart = Clock::now();
    (void)es->release();
    const double releaseMs = msSince(releaseStart);
    std::printf("load %.0f ms; %d frames: longest frame's calls %.3f ms, %d over 1 ms; %llu frames mixed; "
                "release %.0f ms\n",
                loadMs, kFrames, longest, overAMillisecond, static_cast<unsigned long long>(stats.framesMixed),
                releaseMs);
    return 0;
}
