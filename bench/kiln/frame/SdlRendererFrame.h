// SdlRendererFrame: the showcase scene drawn the way a typical SDL2 game
// would draw it, through SDL's own 2-D renderer: circles as triangle fans of
// about 2 pi r segments (SDL_RenderGeometry), textures with
// SDL_RenderCopyF / SDL_RenderCopyExF and colour and alpha modulation, lines
// with SDL_RenderDrawLineF, text from a glyph atlas baked with stb_truetype.
// The yardstick for the frame benchmark.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include <SDL.h>

#include "examples/showcase/ShowcaseFrame.h"

namespace kiln::bench {

class SdlRendererFrame {
public:
    // Decodes the showcase's images and font from the installed resource
    // table into textures of `renderer`.
    explicit SdlRendererFrame(SDL_Renderer* renderer);
    ~SdlRendererFrame();
    SdlRendererFrame(const SdlRendererFrame&) = delete;
    SdlRendererFrame& operator=(const SdlRendererFrame&) = delete;

    // Clears and draws the scene, then SDL_RenderFlush: everything submitted.
    void draw(const showcase::Scene& scene);
    // Geometry calls made by the last draw (SDL batches them further).
    int calls() const { return calls_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int calls_ = 0;
};

} // namespace kiln::bench
