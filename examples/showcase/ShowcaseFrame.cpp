// ShowcaseFrame: the busy frame, worked out as a scene and drawn with
// nothing but Gfx.h.
#include "examples/showcase/ShowcaseFrame.h"

#include <cmath>
#include <cstdint>

#include "platform/kiln/gfx/Gfx.h"

namespace kiln::showcase {
namespace gfx = kiln::gfx;

namespace {

// A small fixed-seed generator: the frame must not touch the game's random
// generator, and must look the same on every run.
struct Hash {
    std::uint32_t state;
    // The multiply wraps modulo 2^32, as unsigned arithmetic does, and the low 8 bits are dropped.
    // The 24 bits left fit a float exactly, so the result runs from 0 to just under 1 and is never
    // rounded up to 1.
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

void drawLayer(const Texture& tex, float cameraY, float factor, float tileScale) {
    const int tw = tex.getWidth(), th = tex.getHeight();
    if (tw <= 0 || th <= 0) return;
    gfx::pushModelView();
    gfx::scale(tileScale, tileScale, 1);
    // fmod keeps the sign of cameraY: at -300 with factor 0.5 and a 64-pixel tile, -150 becomes
    // -22, which moves the tiles down by 22. The offset is in tile pixels, so tileScale multiplies
    // the scroll on screen too.
    const float offset = std::fmod(cameraY * factor, static_cast<float>(th));
    const int rows = (720 + th - 1) / th;
    int cols = (1280 + tw - 1) / tw;
    // The column loop is symmetric about x = 0 and halves with integer division. An odd 5 would
    // run from -2 to 1 and lose a column; 6 runs from -3 to 2.
    if (cols % 2) ++cols;
    for (int r = -3; r < rows; ++r) {
        const float y = static_cast<float>(r * th) - offset;
        for (int c = -cols / 2; c < cols / 2; ++c) gfx::draw(tex, {static_cast<float>(c * tw), y});
    }
    gfx::popModelView();
}

void drawSpikeLayer(const Texture& tex, glm::vec2 at, float degrees, float size) {
    const int w = tex.getWidth(), h = tex.getHeight();
    gfx::pushModelView();
    gfx::translate(at);
    gfx::rotate(degrees);
    gfx::scale(size, size, 1);
    // Puts the image's middle on the origin, so that the turn and the scale above act about its
    // centre and not its corner.
    gfx::translate(static_cast<float>(-w / 2), static_cast<float>(-h / 2));
    gfx::draw(tex);
    gfx::popModelView();
}

} // namespace

Assets loadAssets() {
    Assets a;
    a.diamonds = loadTextureResource(128, "IMAGE");
    a.stripes = loadTextureResource(130, "IMAGE");
    a.spike = loadTextureResource(129, "IMAGE");
    a.title1 = loadTextureResource(131, "IMAGE");
    a.title2 = loadTextureResource(132, "IMAGE");
    a.big = loadFontResource(133, "TTF", 80);
    a.small = loadFontResource(133, "TTF", 40);
    a.arrow = loadTextureResource(134, "IMAGE");
    a.scoreHeading = loadTextureResource(135, "IMAGE");
    a.creditsHeading = loadTextureResource(136, "IMAGE");
    return a;
}

// Keeps no state: t and counts fix the whole result. Each cell takes eight numbers from the
// generator and each spike four, in source order, so an added, removed or moved draw changes
// everything placed after it, and another cell count moves all spikes.
Scene makeScene(float t, const Counts& counts) {
    Scene s;
    s.cameraY = -40.0f * t;
    s.texts = counts.texts;
    s.layers = counts.layers;
    Hash h{310};
    for (int i = 0; i < counts.cells; ++i) {
        CellShape c{};
        // Braces evaluate left to right, which fixes x as the first draw; parentheses would leave
        // the order open. Adding cameraY here cancels the translate in drawScene, so cells hold
        // their place on screen while the layers scroll.
        c.position = {h.range(-600, 600), h.range(-320, 320) + s.cameraY};
        c.radius = h.range(12, 40);
        const float growth = h.next();
        const float spin = h.range(0, 6.283f) + 0.04f * 60.0f * t;
        const float heading = h.range(0, 6.283f);
        c.spread = h.range(0, 220);
        c.destroy = c.spread * 0.5f;
        c.alpha = 0.3f - 0.25f * growth;
        // Cut to a whole number: growth 0.3 gives 2.6 and so 2, growth 0.7 gives 3.4 and so 3.
        const float n = static_cast<float>(static_cast<int>(2 + 2 * growth));
        c.side = {-n * std::sin(spin), n * std::cos(spin)};
        c.core = c.radius * h.next();
        c.headingEnd = c.position + glm::vec2(std::cos(heading), std::sin(heading)) * c.radius;
        s.cells.push_back(c);
    }
    for (int i = 0; i < counts.spikes; ++i) {
        SpikeShape k{};
        k.position = {h.range(-600, 600), h.range(-340, 340) + s.cameraY};
        const float turn = h.range(0, 360) + 60.0f * t;
        const float age = h.range(0, 10) + t;
        k.turnA = turn;
        k.turnB = -turn;
        k.turnC = turn * 0.5f;
        k.pulse = (std::cos(2 * age) + 1) * 0.5f;
        // Swings between 0.45 and 0.55, as the cosine goes from -1 to 1.
        k.size = (std::cos(4 * age) + 10) * 0.5f / 10;
        s.spikes.push_back(k);
    }
    // Counts sixtieths of a second: t = 2 gives 120, hence combo x1 and score 14385.
    const int frame = static_cast<int>(t * 60);
    s.counter = std::to_string(counts.cells) + " cells    combo x" + std::to_string(1 + frame % 5);
    s.score = std::to_string(12345 + frame * 17);
    s.results = "Best 98765\nLast " + std::to_string(frame);
    s.arrowPulse = std::fabs(std::cos(4 * t)) * 40;
    return s;
}

void drawScene(const Assets& assets, const Scene& s) {
    gfx::clear({0, 0, 0, 1});
    gfx::pushModelView();
    gfx::translate(640, 360);

    const float layerFactors[3] = {0.2f, 0.5f, 0.6f};
    const float layerScales[3] = {8, 4, 4};
    const gfx::ColorA layerColours[3] = {{0, 1, 0.498039f, 0.5f}, {1, 0.835294f, 0, 1}, {0, 0.0666667f, 1, 1}};
    // The second bound protects the three-entry tables when more layers are asked for.
    for (int i = 0; i < s.layers && i < 3; ++i) {
        gfx::color(layerColours[i]);
        drawLayer(i == 0 ? assets.stripes : assets.diamonds, s.cameraY, layerFactors[i], layerScales[i]);
    }

    gfx::pushModelView();
    // Applies to cells and spikes but not to the layers, which work out their own scroll from
    // cameraY.
    gfx::translate(0, -s.cameraY);
    for (const CellShape& c : s.cells) {
        gfx::color(0, 1, 0.9f, c.alpha);
        gfx::drawSolidCircle(c.position + c.side, c.radius);
        gfx::color(1, 1, 0, c.alpha);
        gfx::drawSolidCircle(c.position - c.side, c.radius);
        gfx::color(1, 1, 1, c.alpha);
        gfx::drawSolidCircle(c.position, c.core);
        gfx::color(1, 1, 1, 0.2f);
        gfx::drawLine(c.position, c.headingEnd);
        gfx::color(0, 0.5f, 0, 0.1f);
        gfx::drawSolidCircle(c.position, c.spread);
        gfx::color(1, 0, 0, 0.3f);
        gfx::drawSolidCircle(c.position, c.destroy);
    }
    // front() needs at least one cell.
    if (!s.cells.empty()) {
        // A slip preview over the first cell: two outlines and two headings.
        const CellShape& c = s.cells.front();
        gfx::color(1, 1, 1, 0.5f);
        gfx::drawStrokedCircle(c.position, c.radius);
        gfx::color(1, 1, 1, 0.1f);
        gfx::drawStrokedCircle(c.position, c.spread + c.radius);
        gfx::color(1, 1, 1, 0.3f);
        // headingEnd lies one radius from the centre, so this is a unit vector. makeScene keeps
        // the radius at 12 or more, so the division is defined.
        const glm::vec2 u = (c.headingEnd - c.position) / c.radius;
        // 0.94 and 0.34 are about the cosine and sine of 20 degrees: u1 and u2 are the heading
        // turned that far to either side.
        const glm::vec2 u1{u.x * 0.94f - u.y * 0.34f, u.x * 0.34f + u.y * 0.94f};
        const glm::vec2 u2{u.x * 0.94f + u.y * 0.34f, -u.x * 0.34f + u.y * 0.94f};
        gfx::drawLine(glm::vec3(c.position + u1 * c.radius, 0), glm::vec3(c.position + u1 * (c.spread + c.radius), 0));
        gfx::drawLine(glm::vec3(c.position + u2 * c.radius, 0), glm::vec3(c.position + u2 * (c.spread + c.radius), 0));
    }
    for (const SpikeShape& k : s.spikes) {
        gfx::color(1, 0, 0, 0.5f);
        drawSpikeLayer(assets.spike, k.position + glm::vec2(-8, -8), k.turnA, 1);
        drawSpikeLayer(assets.spike, k.position + glm::vec2(8, 8), k.turnB, 1);
        gfx::color(1, 0.5f * k.pulse, 0.5f * k.pulse, 1);
        drawSpikeLayer(assets.spike, k.position + glm::vec2(8, 8), k.turnC, k.size);
    }
    gfx::popModelView();
    // Drops the centred origin too: the coordinates below count from the virtual screen's top left
    // corner.
    gfx::popModelView();

    // Counters and title screen.
    if (s.texts > 0) gfx::drawString(s.counter, {640, 0}, {1, 1, 1, 0.8f}, assets.small, gfx::Align::Center);
    // The texts count switches texts on in a fixed order: counter, score, prompt, results.
    if (s.texts > 1) gfx::drawString(s.score, {640, 40}, {1, 1, 1, 0.8f}, assets.big, gfx::Align::Center);
    gfx::pushModelView();
    gfx::color(1, 1, 1, 0.7f);
    gfx::draw(assets.title1, {420, 40});
    gfx::draw(assets.title2, {380, 140});
    const int aw = assets.arrow.getWidth(), ah = assets.arrow.getHeight();
    gfx::draw(assets.arrow, {640 - (static_cast<float>(aw) + s.arrowPulse), static_cast<float>(360 - ah / 2)});
    gfx::pushModelView();
    // The half turn swings the image up and left of this point, so it starts from the far corner.
    // With a 100 by 60 arrow and a pulse of 40, the arrows cover x 500 to 600 and 680 to 780, both
    // y 330 to 390.
    gfx::translate(640 + static_cast<float>(aw) + s.arrowPulse, static_cast<float>(360 + ah / 2));
    gfx::rotate(180);
    gfx::draw(assets.arrow);
    gfx::popModelView();
    if (s.texts > 2) gfx::drawString("Click to Play", {640, 400}, {1, 1, 1, 0.3f}, assets.small, gfx::Align::Center);
    const int hC = assets.creditsHeading.getHeight(), hS = assets.scoreHeading.getHeight();
    // Both headings are stacked up from the bottom edge by their own heights, which leaves 60
    // pixels between them.
    gfx::draw(assets.scoreHeading, {10, static_cast<float>(720 - hC - hS - 100)});
    if (s.texts > 3) {
        gfx::drawString(
            s.results,
            {static_cast<float>(assets.scoreHeading.getWidth() + 20), static_cast<float>(720 - hC - hS - 90)},
            {1, 1, 1, 0.3f}, assets.big);
    }
    gfx::draw(assets.creditsHeading, {10, static_cast<float>(720 - hC - 40)});
    gfx::popModelView();
}

void drawFrame(const Assets& assets, float t, const Counts& counts) { drawScene(assets, makeScene(t, counts)); }

} // namespace kiln::showcase
