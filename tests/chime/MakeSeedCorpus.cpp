// make_seed_corpus: writes a few small valid sound projects into a directory,
// the loader fuzzer's starting corpus. Usage: make_seed_corpus <dir>
#include <cstdio>
#include <filesystem>
#include <string>
#include "platform/chime/project/Adpcm.h"
#include "tests/chime/ProjectFixtures.h"
#include "tests/chime/VorbisFixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    using namespace chime;
    std::vector<ProjectData> seeds;
    seeds.push_back(ProjectData{});
    {
        ProjectData p;
        ProjectEvent e;
        e.path = "a";
        e.layers = {chime::testing::sineLayer(1000, 4, 0.5)};
        e.playLimits = {2, LimitBehaviour::StealOldest, 50};
        p.events = {e};
        seeds.push_back(p);
    }
    {
        ProjectData p;
        ProjectEvent m;
        m.path = "m/x";
        m.looping = true;
        m.parameters = {{"Density", 0.0f, 10.0f, 0.0f}, {"Start", 0.0f, 1.0f, 0.0f}};
        ProjectLayer l = chime::testing::sineLayer(500, 6, 0.3, 2);
        l.curves = {{0, {{0.0f, 0.0f}, {5.0f, 1.0f}}}, {1, {{0.5f, 2.0f}}}};
        ProjectLayer k = chime::testing::sineLayer(300, 3, 0.3, 1, 22050);
        k.curves = {{1, {{0.0f, 1.0f}, {0.5f, 0.25f}, {1.0f, 0.0f}}}};
        m.layers = {l, k};
        p.events = {m};
        seeds.push_back(p);
    }
    {
        // ADPCM: a stereo loop of two blocks, the second partly filled, and
        // a one-block mono one-shot beside a 16-bit layer.
        ProjectData p;
        ProjectEvent m;
        m.path = "m/adpcm";
        m.looping = true;
        m.parameters = {{"Start", 0.0f, 1.0f, 0.0f}};
        ProjectLayer l = chime::testing::sineLayer(480, 300, 0.4, 2);
        adpcm::compressLayer(l);
        l.curves = {{0, {{0.0f, 0.5f}, {1.0f, 1.0f}}}};
        m.layers = {l};
        ProjectEvent e;
        e.path = "s";
        ProjectLayer k = chime::testing::sineLayer(900, 200, 0.5, 1, 24000);
        adpcm::compressLayer(k);
        e.layers = {k, chime::testing::sineLayer(300, 8, 0.3)};
        p.events = {m, e};
        seeds.push_back(p);
    }
    seeds.push_back(chime::testing::gameLikeProject(16));
    {
        // Ogg Vorbis: a short stereo loop and a mono one at another rate,
        // their streams as small as the encoder makes them.
        ProjectData p;
        ProjectEvent m;
        m.path = "m/vorbis";
        m.looping = true;
        m.parameters = {{"Start", 0.0f, 1.0f, 0.0f}};
        ProjectLayer l = chime::testing::vorbisLayer(chime::testing::sineLayer(480, 2400, 0.4, 2), 0.0f, 256);
        l.curves = {{0, {{0.0f, 0.5f}, {1.0f, 1.0f}}}};
        m.layers = {l, chime::testing::vorbisLayer(chime::testing::sineLayer(600, 1000, 0.3, 1, 22050), 0.0f, 0)};
        ProjectEvent e;
        e.path = "s";
        e.layers = {chime::testing::sineLayer(300, 8, 0.3)};
        p.events = {m, e};
        seeds.push_back(p);
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = (dir / ("seed" + std::to_string(i) + ".fev")).string();
        if (writeProjectFile(seeds[i], path.c_str()) != OK) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
