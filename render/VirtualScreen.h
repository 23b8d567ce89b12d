// VirtualScreen: the fixed 1280 by 720 screen everything is drawn on (origin
// top left, y down); the app fits it into the window (app/Letterbox.h).
#pragma once
#include <glm/vec2.hpp>

namespace render {

inline constexpr float kVirtualWidth = 1280.0f;
inline constexpr float kVirtualHeight = 720.0f;
inline constexpr glm::vec2 kVirtualCentre{640.0f, 360.0f};

} // namespace render
