// The title screen, in virtual-screen units, sliding down by four times the
// camera's climb.
#include "render/TitleScreen.h"

#include <cmath>
#include <string>

#include "platform/kiln/gfx/Gfx.h"
#include "render/Text.h"
#include "render/VirtualScreen.h"

namespace render {

using namespace kiln::gfx;

namespace {

// Made once: the text draws take strings, and these never change.
const std::string kInTarvo = "in Tarvo";
const std::string kClickToPlay = "Click to Play";
const std::string kCredits = "The Quembrite team\nand friends for help, playtest and food";

} // namespace

void drawTitleScreen(const TitleScreen& title) {
    const float y0 = -4.0f * title.cameraY;
    const kiln::Texture& arrowImage = title.arrowImage;
    const kiln::Texture& scoreImage = title.scoreImage;
    const kiln::Texture& creditsImage = title.creditsImage;

    pushModelView();
    // Every image below is tinted white at 70 % opacity; the text draws
    // restore this colour after themselves.
    color(1.0f, 1.0f, 1.0f, 0.7f);
    kiln::gfx::draw(title.titleImage1, glm::vec2(420.0f, 40.0f + y0));
    kiln::gfx::draw(title.titleImage2, glm::vec2(380.0f, 140.0f + y0));
    drawString(kInTarvo, glm::vec2(470.0f, 130.0f + y0), ColorA(1.0f, 1.0f, 0.0f, 0.3f), title.bigFont);

    // The arrow tips close in on the centre and part again, 0 to 80 apart.
    const float pulse = std::fabs(std::cos(4.0f * title.titleTime)) * 40.0f;
    const float aw = static_cast<float>(arrowImage.getWidth());
    const float halfH = static_cast<float>(arrowImage.getHeight() / 2);
    kiln::gfx::draw(arrowImage, glm::vec2(kVirtualCentre.x - (aw + pulse), kVirtualCentre.y - halfH + y0));
    pushModelView();
    translate(kVirtualCentre.x + aw + pulse, kVirtualCentre.y + halfH + y0);
    rotate(180.0f);
    kiln::gfx::draw(arrowImage, glm::vec2(0.0f, 0.0f));
    popModelView();

    drawString(kClickToPlay, glm::vec2(kVirtualCentre.x, 400.0f + y0), ColorA(1.0f, 1.0f, 1.0f, 0.3f), title.smallFont,
               Align::Center);

    static std::string results;
    text::assign(results, "Best ", title.bestScore, "\n", "Last ", title.lastScore);
    const float hC = static_cast<float>(creditsImage.getHeight());
    const float hS = static_cast<float>(scoreImage.getHeight());
    const float wS = static_cast<float>(scoreImage.getWidth());
    const float wC = static_cast<float>(creditsImage.getWidth());
    kiln::gfx::draw(scoreImage, glm::vec2(10.0f, kVirtualHeight - hC - hS - 100.0f + y0));
    drawString(results, glm::vec2(wS + 20.0f, kVirtualHeight - hC - hS - 90.0f + y0), ColorA(1.0f, 1.0f, 1.0f, 0.3f),
               title.bigFont);
    kiln::gfx::draw(creditsImage, glm::vec2(10.0f, kVirtualHeight - hC - 40.0f + y0));
    drawString(kCredits, glm::vec2(wC + 20.0f, kVirtualHeight - hC - 30.0f + y0), ColorA(1.0f, 1.0f, 0.0f, 0.2f),
               title.smallFont);
    popModelView();
}

} // namespace render
