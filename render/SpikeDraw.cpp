// Drawing of one spike: two translucent red layers turning in opposite
// directions, and an opaque one on the second, pulsing between red and pink.
#include <cmath>

#include "platform/kiln/gfx/Gfx.h"
#include "render/World.h"

namespace render {

using namespace kiln::gfx;

void drawSpike(const Spike& spike, const kiln::Texture& spikeTexture) {
    const glm::vec2 position = spike.position;
    const float age = spike.age;
    const int w = spikeTexture.getWidth();
    const int h = spikeTexture.getHeight();
    const glm::vec2 centre(static_cast<float>(-(w / 2)), static_cast<float>(-(h / 2)));

    color(1.0f, 0.0f, 0.0f, 0.5f);
    pushModelView();
    translate(position + glm::vec2(-8.0f, -8.0f));
    rotate(spike.angleA);
    translate(centre);
    kiln::gfx::draw(spikeTexture);
    popModelView();

    pushModelView();
    translate(position + glm::vec2(8.0f, 8.0f));
    rotate(spike.angleB);
    translate(centre);
    kiln::gfx::draw(spikeTexture);
    popModelView();

    const float pulse = (std::cos(2.0f * age) + 1.0f) * 0.5f;
    color(1.0f, 0.5f * pulse, 0.5f * pulse, 1.0f);
    const float k = (std::cos(4.0f * age) + 10.0f) * 0.5f / 10.0f;
    pushModelView();
    translate(position + glm::vec2(8.0f, 8.0f));
    rotate(spike.angleC);
    scale(k, k, 1.0f);
    translate(centre);
    kiln::gfx::draw(spikeTexture);
    popModelView();
}

} // namespace render
