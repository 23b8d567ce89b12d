// Draws the README's screenshots with the real draw hook, offscreen:
//   app-screenshots <folder>   writes <folder>/title.png and <folder>/round.png
// title.png is the first frame after start; round.png is a round a few
// seconds after a bot has set off a few chains, with the pointer resting on a
// ready cell (its slip preview shows). Runs in build/bin/ (the sound project).
#include <cstdio>
#include <string>

#include "platform/kiln/png/PngWrite.h"
#include "tests/app/GameHarness.h"

namespace {

bool save(const harness::Game& g, const std::string& path) {
    const glm::ivec2 size = g.driver->size();
    return kiln::writePng(path, size.x, size.y, g.driver->readPixels());
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    harness::Game g(true);
    MainApp& a = g.a();
    g.driver->frames(20);
    g.driver->mouseMove(1000, 600);
    g.driver->frame();
    if (!save(g, folder + "/title.png")) {
        std::fprintf(stderr, "could not write %s/title.png\n", folder.c_str());
        return 1;
    }

    // A round: click ready cells now and then until the colony is lively.
    g.click(a.colony.cells[0]->position);
    for (int f = 0; f < 60 * 40 && a.state == GameState::Playing; ++f) {
        if (f % 45 == 0)
            if (Cell* c = g.readyCell()) g.click(c->position);
        g.driver->frame();
        if (f > 60 * 8 && a.colony.cells.size() >= 10 && a.colony.camera.y < -400.0f && g.readyCell()) break;
    }
    if (Cell* c = g.readyCell()) g.hover(c->position + glm::vec2(2, 2));
    g.driver->frame();
    if (a.state != GameState::Playing) std::fprintf(stderr, "note: the round ended before the picture\n");
    if (!save(g, folder + "/round.png")) {
        std::fprintf(stderr, "could not write %s/round.png\n", folder.c_str());
        return 1;
    }
    std::printf("wrote %s/title.png and %s/round.png (%zu cells, combo %d, score %d)\n", folder.c_str(), folder.c_str(),
                a.colony.cells.size(), a.colony.combo, a.colony.score);
    return 0;
}
