// DrawState: what the drawing operations share besides the batch: the
// model-view stack, the current colour and the window-pixel scale of the
// projection and viewport.
#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/Affine.h"

namespace kiln::gfx::detail {

struct DrawState {
    std::vector<Affine> stack{Affine{}}; // never empty; back() is the current matrix
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // Screen pixels per window unit on each axis (viewport size over the
    // projection's extent); 0 when the window has no area.
    glm::vec2 pixelsPerUnit{1.0f, 1.0f};
    // The window-unit point at the corner of the viewport, for snapping text
    // to whole pixels: pixel = (point - unitOrigin) * pixelsPerUnit.
    glm::vec2 unitOrigin{0.0f, 0.0f};
    glm::vec2 viewportPixels{0.0f, 0.0f}; // 0 when not known

    const Affine& matrix() const { return stack.back(); }
    Affine& matrix() { return stack.back(); }
};

DrawState& state();

// Screen pixels per local unit of `m`: the smaller axis, 0 when nothing
// drawn through m can be seen (a zero-size window or a zero scale).
float pixelsPerLocalUnit(const Affine& m);

// Rough screen area in pixels of a quad given by its corners in window
// units: its bounding box clipped to the viewport. Negative when the box
// lies wholly outside the viewport: the quad cannot be seen and is skipped.
float screenPixels(const glm::vec2 (&corners)[4]);

} // namespace kiln::gfx::detail
