// Cell: one round member of the colony.
//
// It travels along its heading, grows for ten seconds and vanishes; it
// carries a spread wave (the first kWaveSeconds after a slip) and a destroy
// wave (once it is dying). All quantities are 32-bit floats; see Cell.cpp for
// the update and the derived radii.
#pragma once
#include <glm/vec2.hpp>

#include "sim/Effects.h"

class Cell {
public:
    // How long a spread or a destroy wave takes to reach its full radius, in
    // seconds; a dying cell leaves the colony when its wave is done.
    static constexpr float kWaveSeconds = 1.5f;
    // How long a cell rests after a slip before it may slip again, in seconds.
    static constexpr float kRestSeconds = 3.0f;
    // In the last tenth of its life a cell shows and hides by turns, each for
    // this long, in seconds.
    static constexpr float kBlinkSeconds = 0.05f;

    explicit Cell(glm::vec2 at);
    virtual ~Cell() = default;

    // The one virtual operation: a modifiable reference to the position.
    virtual glm::vec2& getPosition();

    // Raises Effect::Vanish into `effects` on the first update of the last
    // tenth of the cell's life.
    void update(float dt, bool frozen, sim::EffectList& effects);
    void updateRadii();

    // The angle, in radians, between the heading and each daughter's heading
    // if the cell slipped now: 80 degrees times its growth plus 10.
    float slipAngle() const;
    // The rest after the last slip is over.
    bool rested() const { return slipTimer >= kRestSeconds; }
    // Dying, with its destroy wave still running.
    bool destroying() const { return dying && dyingTimer < kWaveSeconds; }

    glm::vec2 position;
    glm::vec2 direction{0.0f, 0.0f};
    float growth = 0.0f;
    float slipTimer = kRestSeconds;
    float spreadTimer = kWaveSeconds;
    float dyingTimer = 0.0f;
    bool dying = false;
    float radius = 0.0f;
    float reach = 0.0f;
    float spreadRadius = 0.0f;
    float destroyRadius = 0.0f;
    float spin = 0.0f;
    bool vanishPlayed = false;
    bool visible = true;
    float blinkTimer = kBlinkSeconds;
};
