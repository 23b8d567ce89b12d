// GlContext: the current-context check behind every GL object of the layer.
#include "platform/kiln/gfx/GlContext.h"

#include <SDL.h>

namespace kiln::gfx::detail {
namespace {
std::uint64_t& generation() {
    static std::uint64_t g = 1;
    return g;
}
} // namespace

ContextTag currentContext() {
    // Safe before SDL_Init and after SDL_Quit: SDL then reports no context.
    return ContextTag{SDL_GL_GetCurrentContext(), generation()};
}

bool isCurrent(const ContextTag& tag) {
    if (tag.handle == nullptr) return false;
    return tag == currentContext();
}

void advanceGeneration() { ++generation(); }

} // namespace kiln::gfx::detail
