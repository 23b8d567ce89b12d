// Spike: a stationary hazard. A cell whose centre comes nearer than its
// radius plus 96 starts dying.
#pragma once
#include <glm/vec2.hpp>

#include "platform/kiln/gfx/Texture.h"

class Spike {
public:
    void draw(); // drawn by render/

    // Fields in declared order.
    glm::vec2 position{0.0f, 0.0f};
    float age = 0.0f;
    float angleA = 0.0f;
    float angleB = 0.0f;
    float angleC = 0.0f;
};

// The one texture every spike is drawn with (embedded image 129); loaded by
// Colony::setup, released at process exit.
extern kiln::Texture spikeTexture;
