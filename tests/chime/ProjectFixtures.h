// ProjectFixtures: small sound projects built in code for the audio tests —
// sine layers, a game-like project with the music and its three parameters,
// a project's bytes in a temporary file, and the engine fixture
// (tests/support/EngineFixture.h) offline.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/chime/Chime.h"
#include "platform/chime/project/ProjectWriter.h"
#include "tests/support/EngineFixture.h"

namespace chime::testing {

inline const char* const kMusicPath = "Gemmolia/Music/Music_Ingame";
inline const char* const kOneShotPaths[] = {
    "Gemmolia/OneShot/Start_Game", "Gemmolia/OneShot/Slip_Cellule", "Gemmolia/OneShot/Vanish",
    "Gemmolia/OneShot/Destroy",    "Gemmolia/OneShot/Hit_Spread",   "Gemmolia/OneShot/Hit_Cellule",
    "Gemmolia/OneShot/DeathGrow",
};

// A sine of `frequency` Hz and peak `amplitude` (0..1), `frames` long.
inline ProjectLayer sineLayer(double frequency, int frames, double amplitude, int channels = 1,
                              int sampleRate = 48000) {
    ProjectLayer l;
    l.channels = channels;
    l.sampleRate = sampleRate;
    l.samples.resize(std::size_t(frames) * std::size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate);
        for (int c = 0; c < channels; ++c)
            l.samples[std::size_t(i) * std::size_t(channels) + std::size_t(c)] = std::int16_t(std::lround(v * 32767.0));
    }
    return l;
}

// A looping sine whose length holds a whole number of periods, so the loop
// has no seam: 480 frames at 48 kHz hold 4 periods of 400 Hz.
inline ProjectLayer loopLayer(double amplitude, double frequency = 400.0, int frames = 480) {
    return sineLayer(frequency, frames, amplitude);
}

// The game's events: the music with "Density" (0..5), "Time" and "Start"
// (0..1) shaping three layers, and the seven one-shots (short sines).
inline ProjectData gameLikeProject(int oneShotFrames = 2400) {
    ProjectData p;
    ProjectEvent music;
    music.path = kMusicPath;
    music.looping = true;
    music.volume = 0.8f;
    music.parameters = {{"Density", 0.0f, 5.0f, 0.0f}, {"Time", 0.0f, 1.0f, 0.0f}, {"Start", 0.0f, 1.0f, 0.0f}};
    ProjectLayer bed = loopLayer(0.2, 200.0);
    bed.curves = {{2, {{0.0f, 0.3f}, {1.0f, 1.0f}}}};
    ProjectLayer pulse = loopLayer(0.15, 400.0);
    // Density's curve runs past its range (0..5): the range decides, not the points.
    pulse.curves = {{0, {{0.0f, 0.0f}, {2.0f, 0.5f}, {10.0f, 1.0f}}}, {2, {{0.0f, 0.0f}, {1.0f, 1.0f}}}};
    ProjectLayer lead = loopLayer(0.1, 600.0);
    lead.curves = {{1, {{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 1.0f}}}};
    music.layers = {bed, pulse, lead};
    p.events.push_back(music);
    double f = 500.0;
    for (const char* path : kOneShotPaths) {
        ProjectEvent e;
        e.path = path;
        e.layers = {sineLayer(f, oneShotFrames, 0.5)};
        f += 110.0;
        p.events.push_back(e);
    }
    return p;
}

inline std::vector<std::uint8_t> bytesOf(const ProjectData& p) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(writeProject(p, &bytes), OK);
    return bytes;
}

// A project's bytes in a file of the system's temporary folder for as long as
// it lives: `<name>_<process id>.fev`, so that suites run side by side never
// share one. `write` puts bytes back in place while the file is open, as a
// page writes the music that came after the load.
class ProjectFile {
public:
    ProjectFile(const std::vector<std::uint8_t>& bytes, const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".fev")) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (!f) return;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
        std::fclose(f);
    }
    ~ProjectFile() { std::filesystem::remove(path); }
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;

    // Bytes [from, to) of `bytes` into the file at the same place.
    void write(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) const {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr) << path;
        std::fseek(f, long(from), SEEK_SET);
        EXPECT_EQ(std::fwrite(bytes.data() + from, 1, to - from, f), to - from) << path;
        std::fclose(f);
    }

    const std::filesystem::path path;
};

// An event system on the offline output with one project loaded from memory.
using OfflineEngine = TestEngine;

inline float peakOf(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

inline double rmsOf(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double s = 0.0;
    to = std::min(to, v.size());
    for (std::size_t i = from; i < to; ++i) s += double(v[i]) * v[i];
    return to > from ? std::sqrt(s / double(to - from)) : 0.0;
}

} // namespace chime::testing
