// GlContext: which OpenGL context the drawing layer is working in.
//
// Every GL object the layer makes (textures, font atlases, the batch's
// buffers) remembers the context it was made in as a ContextTag. An object
// frees its GL name only while that same context is current; an object that
// outlives its context (a process-wide texture ending at exit, after the
// window is gone) frees nothing.
//
// The context is recognised by SDL's current-context handle and by a
// generation number that gfx::releaseContext() advances, so a new context
// that SDL happens to place at the address of a deleted one is still told
// apart, as long as the app layer calls releaseContext() before deleting.
#pragma once
#include <cstdint>

namespace kiln::gfx::detail {

struct ContextTag {
    void* handle = nullptr; // SDL_GLContext; null when none is current
    std::uint64_t generation = 0;

    bool operator==(const ContextTag&) const = default;
};

// The context current on this thread right now (handle null if none).
ContextTag currentContext();
// True when `tag` names a context and it is the current one.
bool isCurrent(const ContextTag& tag);
// Ends the current generation: every object tagged so far counts as gone.
void advanceGeneration();

} // namespace kiln::gfx::detail
