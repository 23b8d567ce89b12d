// ShowcaseFrame: the busy frame, drawn with nothing but Gfx.h.
#include "platform/kiln/gfx/showcase/ShowcaseFrame.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/kiln/gfx/Gfx.h"

namespace kiln::showcase {
namespace gfx = kiln::gfx;

namespace {

// A small fixed-seed generator: the frame must not touch the game's random
// generator, and must look the same on every run.
struct Hash {
    std::uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 fit a float exactly, so the result is at least 0 and below 1.
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Expects the origin at the centre of the view. Positions are in unscaled texels and the pushed
// scale enlarges them, so tiles stay edge to edge at any tileScale.
void drawLayer(const Texture& tex, float cameraY, float factor, float tileScale) {
    const int tw = tex.getWidth(), th = tex.getHeight();
    if (tw <= 0 || th <= 0) return;
    gfx::pushModelView();
    gfx::scale(tileScale, tileScale, 1);
    // fmod keeps the sign of cameraY, so a climbing camera gives an offset of zero or below and
    // the tiles move down. With th = 100 and offset -30, row -3 starts at -270 before scaling.
    const float offset = std::fmod(cameraY * factor, static_cast<float>(th));
    int rows = (720 + th - 1) / th;
    int cols = (1280 + tw - 1) / tw;
    // An even count splits equally about the centre. For tw = 300, 5 becomes 6 and c runs from -3
    // to 2; left at 5, integer division would draw only 4 columns.
    if (cols % 2) ++cols;
    for (int r = -3; r < rows; ++r) {
        const float y = static_cast<float>(r * th) - offset;
        for (int c = -cols / 2; c < cols / 2; ++c) gfx::draw(tex, {static_cast<float>(c * tw), y});
    }
    gfx::popModelView();
}

} // namespace

// Needs a current OpenGL context. An image that cannot be loaded throws from here, so no
// half-filled set is returned.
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

// The picture depends only on the arguments: motion comes from t, and the generator restarts from
// the same seed on each call. Later draws cover earlier ones, so the order of the blocks matters.
void drawFrame(const Assets& assets, float t, const Counts& counts) {
    const float cameraY = -40.0f * t;
    gfx::clear({0, 0, 0, 1});
    gfx::pushModelView();
    gfx::translate(640, 360);

    const float layerFactors[3] = {0.2f, 0.5f, 0.6f};
    const float layerScales[3] = {8, 4, 4};
    const gfx::ColorA layerColours[3] = {{0, 1, 0.498039f, 0.5f}, {1, 0.835294f, 0, 1}, {0, 0.0666667f, 1, 1}};
    for (int i = 0; i < counts.layers && i < 3; ++i) {
        gfx::color(layerColours[i]);
        drawLayer(i == 0 ? assets.stripes : assets.diamonds, cameraY, layerFactors[i], layerScales[i]);
    }

    gfx::pushModelView();
    // Cancels the cameraY added to each position below, so cells and spikes hold their place on
    // screen while the layers scroll.
    gfx::translate(0, -cameraY);
    // Cells and spikes share this one sequence. A cell takes eight values and a spike four, so
    // adding, removing or reordering a call, or changing counts.cells, changes everything drawn
    // after it.
    Hash h{310};
    for (int i = 0; i < counts.cells; ++i) {
        // Braces evaluate x before y; parentheses would leave the order of the two draws open.
        const glm::vec2 p{h.range(-600, 600), h.range(-320, 320) + cameraY};
        const float radius = h.range(12, 40);
        const float growth = h.next();
        const float spin = h.range(0, 6.283f) + 0.04f * 60.0f * t;
        const float heading = h.range(0, 6.283f);
        const float wave = h.range(0, 220);
        const float a = 0.3f - 0.25f * growth;
        // Truncation moves the discs in whole steps: growth 0.25 gives 2, growth 0.75 gives 3.
        const float n = static_cast<float>(static_cast<int>(2 + 2 * growth));
        const glm::vec2 side{-n * std::sin(spin), n * std::cos(spin)};
        gfx::color(0, 1, 0.9f, a);
        gfx::drawSolidCircle(p + side, radius);
        gfx::color(1, 1, 0, a);
        gfx::drawSolidCircle(p - side, radius);
        gfx::color(1, 1, 1, a);
        gfx::drawSolidCircle(p, radius * h.next());
        gfx::color(1, 1, 1, 0.2f);
        gfx::drawLine(p, p + glm::vec2(std::cos(heading), std::sin(heading)) * radius);
        gfx::color(0, 0.5f, 0, 0.1f);
        gfx::drawSolidCircle(p, wave);
        gfx::color(1, 0, 0, 0.3f);
        gfx::drawSolidCircle(p, wave * 0.5f);
    }
    const int sw = assets.spike.getWidth(), sh = assets.spike.getHeight();
    for (int i = 0; i < counts.spikes; ++i) {
        const glm::vec2 p{h.range(-600, 600), h.range(-340, 340) + cameraY};
        const float turn = h.range(0, 360) + 60.0f * t;
        const float age = h.range(0, 10) + t;
        gfx::color(1, 0, 0, 0.5f);
        gfx::pushModelView();
        gfx::translate(p + glm::vec2(-8, -8));
        gfx::rotate(turn);
        // The last transform applies first: the image is centred on the origin, then turned, then
        // moved, so it spins about its middle.
        gfx::translate(static_cast<float>(-sw / 2), static_cast<float>(-sh / 2));
        gfx::draw(assets.spike);
        gfx::popModelView();
        gfx::pushModelView();
        gfx::translate(p + glm::vec2(8, 8));
        gfx::rotate(-turn);
        gfx::translate(static_cast<float>(-sw / 2), static_cast<float>(-sh / 2));
        gfx::draw(assets.spike);
        gfx::popModelView();
        // Runs from 0 to 1, taking the tint from pure red to (1, 0.5, 0.5).
        const float pulse = (std::cos(2 * age) + 1) * 0.5f;
        gfx::color(1, 0.5f * pulse, 0.5f * pulse, 1);
        // Stays between 0.45 and 0.55, so this third copy is about half size.
        const float k = (std::cos(4 * age) + 10) * 0.5f / 10;
        gfx::pushModelView();
        gfx::translate(p + glm::vec2(8, 8));
        gfx::rotate(turn * 0.5f);
        gfx::scale(k, k, 1);
        gfx::translate(static_cast<float>(-sw / 2), static_cast<float>(-sh / 2));
        gfx::draw(assets.spike);
        gfx::popModelView();
    }
    // Undoes the camera shift and the centring; from here coordinates start at the corner of the
    // view.
    gfx::popModelView();
    gfx::popModelView();

    // Counters and title screen.
    const int frame = static_cast<int>(t * 60);
    if (counts.texts > 0) {
        gfx::drawString(std::to_string(counts.cells) + " cells    combo x" + std::to_string(1 + frame % 5), {640, 0},
                        {1, 1, 1, 0.8f}, assets.small, gfx::Align::Center);
    }
    if (counts.texts > 1) {
        gfx::drawString(std::to_string(12345 + frame * 17), {640, 40}, {1, 1, 1, 0.8f}, assets.big, gfx::Align::Center);
    }
    gfx::pushModelView();
    gfx::color(1, 1, 1, 0.7f);
    gfx::draw(assets.title1, {420, 40});
    gfx::draw(assets.title2, {380, 140});
    // The absolute value keeps this between 0 and 40, so the arrows move out from the centre and
    // back without crossing it.
    const float pulse = std::fabs(std::cos(4 * t)) * 40;
    const int aw = assets.arrow.getWidth(), ah = assets.arrow.getHeight();
    gfx::draw(assets.arrow, {640 - (static_cast<float>(aw) + pulse), static_cast<float>(360 - ah / 2)});
    gfx::pushModelView();
    // The half turn about the image's corner swings it up and left, so it ends up covering 640 +
    // pulse to 640 + pulse + aw, the mirror image of the left arrow.
    gfx::translate(640 + static_cast<float>(aw) + pulse, static_cast<float>(360 + ah / 2));
    gfx::rotate(180);
    gfx::draw(assets.arrow);
    gfx::popModelView();
    if (counts.texts > 2) {
        gfx::drawString("Click to Play", {640, 400}, {1, 1, 1, 0.3f}, assets.small, gfx::Align::Center);
    }
    const int hC = assets.creditsHeading.getHeight(), hS = assets.scoreHeading.getHeight();
    // Stacked up from the bottom edge: with hC = 50 and hS = 60 this heading starts at 510 and the
    // credits heading at 630.
    gfx::draw(assets.scoreHeading, {10, static_cast<float>(720 - hC - hS - 100)});
    if (counts.texts > 3) {
        gfx::drawString("Best 98765\nLast " + std::to_string(frame), 
                        {static_cast<float>(assets.scoreHeading.getWidth() + 20), static_cast<float>(720 - hC - hS - 90)},
                        {1, 1, 1, 0.3f}, assets.big);
    }
    gfx::draw(assets.creditsHeading, {10, static_cast<float>(720 - hC - 40)});
    gfx::popModelView();
}

} // namespace kiln::showcase
