// StreamSoundBench: whether the music played from the file sounds as the same
// project played from memory. Plays 90 seconds as the game does (ten seconds
// of title, then a round: "Start" rising, "Time" running, "Density" following
// a colony that grows and shrinks, an effect every 200 ms), once with the
// project loaded from its file (the music streamed) and once with the same
// bytes loaded into memory, both offline in 800-frame game frames, and
// prints the largest sample difference, both integrated loudnesses (BS.1770)
// and the largest third-octave band difference below 16 kHz.
//   bench-chime-stream-sound [project.fev]
// The project: the argument, else ./Gemmolia.fev, else build/bin/Gemmolia.fev.
// Exit status 1 when loudness differs by more than 0.3 LU or a band by more
// than 1 dB.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tools/soundgen/Loudness.h"
#include "platform/chime/Chime.h"
#include "tests/tools/soundgen/Measure.h"

namespace {

using namespace chime;

const char* const kEffects[] = {
    "Gemmolia/OneShot/Start_Game", "Gemmolia/OneShot/Slip_Cellule", "Gemmolia/OneShot/Vanish",
    "Gemmolia/OneShot/Destroy",    "Gemmolia/OneShot/Hit_Spread",   "Gemmolia/OneShot/Hit_Cellule",
    "Gemmolia/OneShot/DeathGrow",
};

struct Take {
    std::vector<float> left, right;
    bool ok = false;
};

Take play(const std::string& path, bool fromMemory) {
    Take t;
    EventSystem* es = nullptr;
    System* sys = nullptr;
    if (EventSystem_Create(&es) != OK || es->getSystemObject(&sys) != OK || sys->setOutput(OUTPUTTYPE_OFFLINE) != OK ||
        es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL) != OK)
        return t;
    Result loaded = OK;
    if (fromMemory) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        loaded = es->loadMemory(bytes.data(), bytes.size(), nullptr);
    } else {
        loaded = es->load(path.c_str(), nullptr, nullptr);
    }
    Event* music = nullptr;
    EventParameter *density = nullptr, *time = nullptr, *start = nullptr;
    if (loaded != OK || es->getEvent("Gemmolia/Music/Music_Ingame", EVENT_DEFAULT, &music) != OK ||
        music->getParameter("Density", &density) != OK || music->getParameter("Time", &time) != OK ||
        music->getParameter("Start", &start) != OK || music->start() != OK) {
        es->release();
        return t;
    }
    constexpr int kFrame = 800; // 48 kHz / 60
    constexpr int kFrames = 90 * 60;
    std::vector<float> out(2 * kFrame);
    float startLevel = 0.0f;
    for (int f = 0; f < kFrames; ++f) {
        const bool round = f >= 600;
        const double seconds = double(f - 600) / 60.0;
        const int cells = round ? int(6.0 + 15.0 * std::sin(seconds * 0.3) * std::sin(seconds * 0.3)) : 6;
        (void)density->setValue(float(double(cells) / 10.0));
        if (round) (void)time->setValue(std::clamp(float(seconds / 120.0), 0.0f, 1.0f));
        startLevel = std::clamp(startLevel + (round ? 1.0f : -1.0f) / 60.0f, 0.0f, 1.0f);
        (void)start->setValue(startLevel);
        if (round && f % 12 == 0) {
            Event* e = nullptr;
            if (es->getEvent(kEffects[(f / 12) % 7], EVENT_DEFAULT, &e) == OK) (void)e->start();
        }
        (void)es->update();
        if (sys->renderOffline(out.data(), kFrame) != OK) break;
        for (int i = 0; i < kFrame; ++i) {
            t.left.push_back(out[2 * std::size_t(i)]);
            t.right.push_back(out[2 * std::size_t(i) + 1]);
        }
    }
    t.ok = t.left.size() == std::size_t(kFrames) * kFrame;
    es->release();
    return t;
}

double worstBand(const std::vector<float>& a, const std::vector<float>& b) {
    const std::vector<double> x = measure::thirdOctaves(measure::meanSpectrum(a));
    const std::vector<double> y = measure::thirdOctaves(measure::meanSpectrum(b));
    double worst = 0.0;
    double centre = 50.0;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i, centre *= std::pow(2.0, 1.0 / 3.0))
        if (centre < 16000.0) worst = std::max(worst, std::fabs(x[i] - y[i]));
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "";
    for (const char* candidate : {"Gemmolia.fev", "build/bin/Gemmolia.fev"})
        if (path.empty() && std::filesystem::exists(candidate)) path = candidate;
    if (path.empty()) {
        std::fprintf(stderr, "no sound project found\n");
        return 2;
    }
    const Take streamed = play(path, false), memory = play(path, true);
    if (!streamed.ok || !memory.ok) {
        std::fprintf(stderr, "%s does not play\n", path.c_str());
        return 2;
    }
    float diff = 0.0f;
    for (std::size_t i = 0; i < streamed.left.size(); ++i)
        diff = std::max(
            {diff, std::fabs(streamed.left[i] - memory.left[i]), std::fabs(streamed.right[i] - memory.right[i])});
    namespace ld = soundgen::loudness;
    const double lufsStreamed = ld::integrated(streamed.left, streamed.right);
    const double lufsMemory = ld::integrated(memory.left, memory.right);
    const double band = std::max(worstBand(streamed.left, memory.left), worstBand(streamed.right, memory.right));
    std::printf("project: %s, 90 s as the game plays it\n", path.c_str());
    std::printf("largest sample difference: %.3g\n", double(diff));
    std::printf("integrated loudness: streamed %.3f LUFS, from memory %.3f LUFS, difference %.4f LU\n", lufsStreamed,
                lufsMemory, std::fabs(lufsStreamed - lufsMemory));
    std::printf("largest third-octave band difference below 16 kHz: %.4f dB\n", band);
    return std::fabs(lufsStreamed - lufsMemory) <= 0.3 && band <= 1.0 ? 0 : 1;
}
