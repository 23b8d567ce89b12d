// Spike: a stationary hazard. A cell whose centre comes nearer than its
// radius plus 96 starts dying. It is drawn as three turning layers, from the
// angles and the age it carries.
#pragma once
#include <glm/vec2.hpp>

class Spike {
public:
    glm::vec2 position{0.0f, 0.0f};
    float age = 0.0f;
    float angleA = 0.0f;
    float angleB = 0.0f;
    float angleC = 0.0f;
};
