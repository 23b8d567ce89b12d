// FrameBench: what one busy game frame costs the CPU to build and submit,
// through the kit's batch (Gfx.h) and, for comparison, through SDL2's own
// renderer as a typical SDL game would draw it.
//
// The frame (platform/kiln/gfx/showcase): three background layers of 36
// tiles, 100 cells of five circles and a line (waves up to radius 220),
// 40 spikes of three turned textured quads, six title images, four texts,
// at 1280 by 720. Both renderers draw the same precomputed scene.
//
//   KilnFrame           drawScene + gfx::flush; glFinish runs with the timer
//                       paused, so the figure is building and submitting.
//   KilnFrameFinished   the same with glFinish timed: the GL work included
//                       (llvmpipe rasterises on worker threads, so the wall
//                       time shows it, the thread CPU time mostly does not).
//   SdlRendererFrame / SdlRendererFrameFinished   likewise with SDL_Renderer
//                       (SDL_RenderFlush submits).
// Counters: draw_calls (the kit's batches per frame), vertices; for SDL,
// sdl_calls (geometry and copy calls the frame makes; SDL batches them).
//
// Run headless:
//   SDL_VIDEODRIVER=offscreen build/bin/bench-kiln-frame
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <SDL.h>
#include <epoxy/gl.h>

#include "bench/kiln/bare/BareWindow.h"
#include "bench/kiln/frame/SdlRendererFrame.h"
#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Gfx.h"
#include "examples/showcase/ShowcaseFrame.h"
#include "resources/EmbeddedResources.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Setup {
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<kiln::bench::SdlRendererFrame> sdlFrame;
    const char* rendererName = "";

    SDL_Window* kilnWindow = nullptr;
    SDL_GLContext kilnContext = nullptr;
    kiln::showcase::Assets assets;
    kiln::showcase::Scene scene;

    Setup() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        kiln::setResourceTable(embeddedResources());
        scene = kiln::showcase::makeScene(0.5f);

        // SDL's renderer first, with SDL's default GL attributes.
        sdlWindow = SDL_CreateWindow("sdl-renderer", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) renderer = SDL_CreateRenderer(sdlWindow, -1, 0);
        if (!renderer) throw std::runtime_error(SDL_GetError());
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        rendererName = info.name;
        sdlFrame = std::make_unique<kiln::bench::SdlRendererFrame>(renderer);

        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        bench::askForTheGamesFramebuffer();
        kilnWindow = SDL_CreateWindow("kiln", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        kilnContext = SDL_GL_CreateContext(kilnWindow);
        if (!kilnContext) throw std::runtime_error(SDL_GetError());
        useKiln();
        assets = kiln::showcase::loadAssets();
    }

    void useKiln() {
        SDL_GL_MakeCurrent(kilnWindow, kilnContext);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(kilnWindow, &w, &h);
        kiln::gfx::setViewport(0, 0, w, h);
        kiln::gfx::setMatricesWindow(kWidth, kHeight);
        kiln::gfx::enableAlphaBlending();
    }
};

Setup& setup() {
    static Setup* s = new Setup(); // lives to exit: the GL driver stays loaded
    return *s;
}

void kilnFrame(benchmark::State& state, bool timeFinish) {
    Setup& s = setup();
    s.useKiln();
    kiln::showcase::drawScene(s.assets, s.scene); // fills the glyph atlases
    kiln::gfx::flush();
    glFinish();
    kiln::gfx::FrameStats stats;
    for (auto _ : state) {
        kiln::gfx::resetFrameStats();
        kiln::showcase::drawScene(s.assets, s.scene);
        kiln::gfx::flush();
        stats = kiln::gfx::frameStats();
        if (timeFinish) {
            glFinish();
        } else {
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["vertices"] = stats.vertices;
}

void sdlFrame(benchmark::State& state, bool timeFinish) {
    Setup& s = setup();
    s.sdlFrame->draw(s.scene);
    glFinish(); // SDL's context is current after its flush
    for (auto _ : state) {
        s.sdlFrame->draw(s.scene);
        if (timeFinish) {
            glFinish();
        } else {
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.counters["sdl_calls"] = s.sdlFrame->calls();
    state.SetLabel(s.rendererName);
}

void KilnFrame(benchmark::State& state) { kilnFrame(state, false); }
void KilnFrameFinished(benchmark::State& state) { kilnFrame(state, true); }
void SdlRendererFrame(benchmark::State& state) { sdlFrame(state, false); }
void SdlRendererFrameFinished(benchmark::State& state) { sdlFrame(state, true); }

BENCHMARK(KilnFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SdlRendererFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(KilnFrameFinished)->Unit(benchmark::kMicrosecond);
BENCHMARK(SdlRendererFrameFinished)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
