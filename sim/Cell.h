// Cell: one round member of the colony.
//
// It travels along its heading, grows for ten seconds and vanishes; it
// carries a spread wave (the first 1.5 s after a slip) and a destroy wave
// (once it is dying). All quantities are 32-bit floats; see Cell.cpp for the
// update and the derived radii.
#pragma once
#include <glm/vec2.hpp>

class Cell {
public:
    explicit Cell(glm::vec2 at);
    virtual ~Cell() = default;

    // The one virtual operation: a modifiable reference to the position.
    virtual glm::vec2& getPosition();

    void update(float dt, bool frozen);
    void updateRadii();
    void draw(); // drawn by render/, never changes the cell

    // Fields in declared order.
    glm::vec2 position;
    glm::vec2 direction{0.0f, 0.0f};
    float growth = 0.0f;
    float slipTimer = 3.0f;
    float spreadTimer = 1.5f;
    float dyingTimer = 0.0f;
    bool dying = false;
    float radius = 0.0f;
    float reach = 0.0f;
    float spreadRadius = 0.0f;
    float destroyRadius = 0.0f;
    float spin = 0.0f;
    bool vanishPlayed = false;
    bool visible = true;
    float blinkTimer = 0.05f;
};
