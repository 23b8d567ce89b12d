// PassBench: what one full-screen pass of the kit costs a machine without a
// GPU: the CPU time of all the process's threads (the rasteriser's workers
// included, from getrusage) for the pass and its glFinish, at 1280 by 720
// and 1920 by 1080.
//
//   Clear            the frame's clear alone
//   Image            clear, then one opaque image the size of the view,
//                    drawn texel onto pixel, white: from the second frame on
//                    a 1:1 copy of it (an 8-bit blit, blended)
//   TintedImage      the same image tinted, so drawn as any texture is: one
//                    filtered fetch a pixel, tinted, blended
//   BackgroundStill  clear, then the game's three background layers, the
//                    same every frame (the title screen: composed once, then
//                    copied)
//   BackgroundMoving the same with the camera climbing a little every frame
//                    (a round: the stripes as rectangles of one colour, the
//                    diamonds as sprite copies)
//   BackgroundWays   the moving background drawn the general way (one quad,
//                    three filtered fetches a pixel, as the kit drew it
//                    before) and by what its layers hold, frame about, each
//                    timed on its own; counters general_ms, bycontent_ms,
//                    general_over_bycontent, and atlas_bytes (the sprites'
//                    atlases the view keeps); also at 768 rows, a letterbox
//                    scale where the cells are not a whole number of pixels
//                    apart
// Counters: cpu_ms (per pass) and core_pct (at 60 passes a second). The
// iteration time is that CPU time. These are the floors a frame's drawing
// stands on: whatever else a frame draws comes on top.
//
// Run headless:
//   SDL_VIDEODRIVER=offscreen build/bin/bench-kiln-pass
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include "bench/kiln/bare/BareWindow.h"
#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "resources/EmbeddedResources.h"

namespace {

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

struct Setup {
    SDL_Window* window = nullptr; // 1280 by 720; the other size gets a window of its own
    SDL_Window* large = nullptr;
    SDL_GLContext context = nullptr;
    kiln::Texture stripes, diamonds, image;
    int width = 0, height = 0;

    Setup() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        kiln::setResourceTable(embeddedResources());
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        bench::askForTheGamesFramebuffer(); // without it the rasteriser's fast paths stay off
        window = SDL_CreateWindow("kiln-pass", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        large = SDL_CreateWindow("kiln-pass", 0, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window && large ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) throw std::runtime_error(SDL_GetError());
        stripes = kiln::loadTextureResource(130, "IMAGE");
        diamonds = kiln::loadTextureResource(128, "IMAGE");
    }

    // A framebuffer of this size (the clear covers all of it), the view,
    // and an opaque patterned image that fills it.
    void use(int w, int h) {
        if (SDL_GL_MakeCurrent(h > 720 ? large : window, context) != 0) throw std::runtime_error(SDL_GetError());
        kiln::gfx::setViewport(0, 0, w, h);
        kiln::gfx::setMatricesWindow(w, h);
        kiln::gfx::enableAlphaBlending();
        if (w == width && h == height) return;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7);
        image = kiln::createTexture(w, h, px);
        width = w;
        height = h;
    }
};

Setup& setup() {
    static Setup* s = new Setup(); // lives to exit: the GL driver stays loaded
    return *s;
}

enum class Pass { Clear, Image, TintedImage, BackgroundStill, BackgroundMoving };

// The game's background at camera height y, the view's centre at the
// screen's, scaled from the 1280 by 720 virtual screen.
void background(const Setup& s, float cameraY) {
    auto layer = [&](const kiln::Texture& t, kiln::gfx::ColorA tint, float scroll, float tileScale) {
        const float o = std::fmod(cameraY * scroll, static_cast<float>(t.getHeight()));
        return kiln::gfx::TiledLayer{&t, tint, {0.0f, -o * tileScale}, tileScale};
    };
    const kiln::gfx::TiledLayer layers[] = {
        layer(s.stripes, {0.0f, 1.0f, 127.0f / 255.0f, 0.5f}, 0.2f, 8.0f),
        layer(s.diamonds, {1.0f, 213.0f / 255.0f, 0.0f, 1.0f}, 0.5f, 4.0f),
        layer(s.diamonds, {0.0f, 17.0f / 255.0f, 1.0f, 1.0f}, 0.6f, 4.0f),
    };
    const float k = static_cast<float>(s.height) / 720.0f;
    kiln::gfx::pushModelView();
    kiln::gfx::translate(static_cast<float>(s.width) / 2.0f, static_cast<float>(s.height) / 2.0f);
    kiln::gfx::scale(k, k);
    kiln::gfx::drawTiledLayers(layers);
    kiln::gfx::popModelView();
}

void draw(const Setup& s, Pass pass, float cameraY) {
    kiln::gfx::clear(kiln::gfx::ColorA(0.0f, 0.0f, 0.0f, 1.0f));
    if (pass == Pass::Image || pass == Pass::TintedImage) {
        kiln::gfx::color(1.0f, pass == Pass::Image ? 1.0f : 0.9f, 1.0f, 1.0f);
        kiln::gfx::draw(s.image);
    } else if (pass != Pass::Clear) {
        background(s, cameraY);
    }
    kiln::gfx::flush();
    glFinish();
}

void fullScreenPass(benchmark::State& state, Pass pass) {
    Setup& s = setup();
    const int h = static_cast<int>(state.range(0)), w = h * 16 / 9;
    s.use(w, h);
    float cameraY = -100.0f;
    for (int i = 0; i < 5; ++i) draw(s, pass, cameraY); // programs compiled, the still pass cached
    double total = 0;
    for (auto _ : state) {
        if (pass == Pass::BackgroundMoving) cameraY -= 0.37f;
        const double c0 = cpuSeconds();
        draw(s, pass, cameraY);
        const double spent = cpuSeconds() - c0;
        state.SetIterationTime(spent);
        total += spent;
    }
    const double perPass = total / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1e3 * perPass;
    state.counters["core_pct"] = 100.0 * 60.0 * perPass;
}

// The two ways, frame about, the camera climbing: each pass's CPU time on
// its own, so that the machine's load weighs on both alike.
void BackgroundWays(benchmark::State& state) {
    Setup& s = setup();
    const int h = static_cast<int>(state.range(0)), w = h * 16 / 9;
    s.use(w, h);
    kiln::gfx::detail::Batch& batch = kiln::gfx::detail::Batch::instance();
    float cameraY = -100.0f;
    for (int i = 0; i < 5; ++i) {
        for (const bool byContent : {false, true}) {
            batch.setLayersByContent(byContent);
            draw(s, Pass::BackgroundMoving, cameraY -= 0.37f);
        }
    }
    double spent[2] = {0, 0};
    for (auto _ : state) {
        double both = 0;
        for (const bool byContent : {false, true}) {
            batch.setLayersByContent(byContent);
            cameraY -= 0.37f;
            const double c0 = cpuSeconds();
            draw(s, Pass::BackgroundMoving, cameraY);
            const double t = cpuSeconds() - c0;
            spent[byContent ? 1 : 0] += t;
            both += t;
        }
        state.SetIterationTime(both);
    }
    batch.setLayersByContent(true);
    const double n = static_cast<double>(state.iterations());
    state.counters["general_ms"] = 1e3 * spent[0] / n;
    state.counters["bycontent_ms"] = 1e3 * spent[1] / n;
    state.counters["general_over_bycontent"] = spent[1] > 0 ? spent[0] / spent[1] : 0.0;
    state.counters["atlas_bytes"] = static_cast<double>(batch.atlasBytes());
}

void Clear(benchmark::State& state) { fullScreenPass(state, Pass::Clear); }
void Image(benchmark::State& state) { fullScreenPass(state, Pass::Image); }
void TintedImage(benchmark::State& state) { fullScreenPass(state, Pass::TintedImage); }
void BackgroundStill(benchmark::State& state) { fullScreenPass(state, Pass::BackgroundStill); }
void BackgroundMoving(benchmark::State& state) { fullScreenPass(state, Pass::BackgroundMoving); }

// getrusage counts in microseconds at best: a few hundred passes each.
#define PASS_BENCHMARK(name)                                                                                           \
    BENCHMARK(name)->ArgName("height")->Arg(720)->Arg(1080)->Iterations(300)->UseManualTime()->Unit(                   \
        benchmark::kMillisecond)
PASS_BENCHMARK(Clear);
PASS_BENCHMARK(Image);
PASS_BENCHMARK(TintedImage);
PASS_BENCHMARK(BackgroundStill);
PASS_BENCHMARK(BackgroundMoving);
// And at 1365 by 768, where the diamonds are 273.07 pixels apart: the
// sprites at several places across.
PASS_BENCHMARK(BackgroundWays)->Arg(768);

} // namespace

BENCHMARK_MAIN();
