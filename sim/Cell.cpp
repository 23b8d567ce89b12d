// Cell: the per-frame update of one cell and its derived radii.
//
// Every stored value is a 32-bit float and each formula keeps the order of
// its operations (the build forbids contraction into fused multiply-adds), so
// a round plays out bit for bit the same at every optimisation level.
#include "sim/Cell.h"

#include <algorithm>
#include <cmath>

#include "platform/kiln/core/PortableMath.h"

namespace {

// The growth rate per second and the width of the vanish stage: one value.
constexpr float kGrowthRate = 0.1f;
// Degrees to radians, as a 32-bit float.
constexpr float kDegreesToRadians = 0.017453292f;

// Ease-out quartic of growth: q = 1 - (growth - 1)^4.
float easeOut(float growth) {
    const float t = growth - 1.0f;
    return 1.0f - static_cast<float>(kiln::portable::pow(t, 4));
}

} // namespace

Cell::Cell(glm::vec2 at) : position(at) { updateRadii(); }

glm::vec2& Cell::getPosition() { return position; }

void Cell::update(float dt, bool frozen, sim::EffectList& effects) {
    if (!frozen) {
        if (dying) {
            // A dying cell stands still; only its destroy wave grows.
            dyingTimer += dt;
        } else {
            growth = std::clamp(growth + dt * kGrowthRate, 0.0f, 1.0f);
            const float q = easeOut(growth);
            const float speed = (1.0f - q) * 140.0f + 60.0f;
            const glm::vec2 velocity{direction.x * speed, direction.y * speed};
            position.x += velocity.x * dt;
            position.y += velocity.y * dt;
            slipTimer += dt;
            spreadTimer += dt;
        }
    }

    // The last tenth of a life blinks, frozen or not.
    if ((1.0f - growth) / kGrowthRate < 1.0f) {
        if (!vanishPlayed) {
            effects.push_back(sim::Effect::Vanish);
            vanishPlayed = true;
        }
        blinkTimer -= dt;
        if (blinkTimer <= 0.0f) {
            blinkTimer = kBlinkSeconds; // set, not carried over: every third frame
            visible = !visible;
        }
    } else {
        visible = true;
    }

    spin += 0.04f; // per update, not per second
    updateRadii();
}

void Cell::updateRadii() {
    radius = 50.0f * growth + 10.0f;
    const float q = easeOut(growth);
    reach = radius + (150.0f * q + 10.0f);
    spreadRadius = reach * std::clamp(spreadTimer / kWaveSeconds, 0.0f, 1.0f);
    destroyRadius = reach * std::clamp(dyingTimer / kWaveSeconds, 0.0f, 1.0f);
}

float Cell::slipAngle() const { return (80.0f * growth + 10.0f) * kDegreesToRadians; }
