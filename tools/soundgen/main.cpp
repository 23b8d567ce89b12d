// quembrite-soundgen: synthesises the game's music and effects and writes the
// sound project file.
//
//   quembrite-soundgen OUT.fev [--preview DIR]
//
// The output depends on nothing but this program: no clock, no system
// randomness, so two runs write the same bytes. --preview also writes WAV
// files of the music at a few parameter settings and of each effect, with a
// table of their levels.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/chime/project/ProjectWriter.h"
#include "tools/soundgen/Bank.h"
#include "tools/soundgen/Preview.h"
#include "tools/soundgen/ProjectFile.h"

int main(int argc, char** argv) {
    const char* out = nullptr;
    const char* previewDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc)
            previewDir = argv[++i];
        else if (!out && argv[i][0] != '-')
            out = argv[i];
        else {
            std::fprintf(stderr, "usage: %s OUT.fev [--preview DIR]\n", argv[0]);
            return 2;
        }
    }
    if (!out) {
        std::fprintf(stderr, "usage: %s OUT.fev [--preview DIR]\n", argv[0]);
        return 2;
    }
    const soundgen::Bank bank = soundgen::buildBank();
    if (previewDir && !soundgen::writePreviews(bank, previewDir)) {
        std::fprintf(stderr, "soundgen: could not write the previews to %s\n", previewDir);
        return 1;
    }
    const int r = chime::writeProjectFile(soundgen::toProject(bank), out);
    if (r != chime::OK) {
        std::fprintf(stderr, "soundgen: writing %s failed (%d)\n", out, r);
        return 1;
    }
    return 0;
}
