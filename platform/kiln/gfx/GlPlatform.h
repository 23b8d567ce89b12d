// GlPlatform: where the drawing layer's GL differs between platforms, behind
// one interface. CMake picks the platform's files: GlPlatformDesktop.cpp and
// GlApiDesktop.h, or GlPlatformWeb.cpp and GlApiWeb.h (seen as GlApi.h).
//
// The desktop draws with OpenGL 3.3 core through libepoxy; the browser with
// WebGL 2, which is GL ES 3.0 behind emscripten's headers. Everything else in
// the layer is written once, against the calls the two share. What ES lacks:
//   - GLSL 3.30: its shaders say "#version 300 es" and set their precision;
//   - glDrawElementsBaseVertex: batches start on whole quads, so the quad
//     index pattern is entered at the first quad's indices instead;
//   - 16-bit normalised textures: 16-bit images become half floats;
//   - texture swizzles (WebGL): alpha images are uploaded as white RGBA;
//   - the BGRA pixel layout: colour textures go up in RGBA order;
//   - asking a texture for its format: a batch's slots keep their order.
// On the desktop colour textures go up blue, green, red, alpha with an
// unsized internal format, so that Mesa keeps them in the order of the
// window's framebuffer: its software rasteriser copies such a texture 1:1
// with 8-bit SIMD blending, while an RGBA8 one goes through the general
// path at several times the cost.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kiln/gfx/GlApi.h"

namespace kiln::gfx::detail {

enum class PixelFormat; // TextureImpl.h

// The context a window asks for, and what it is called in messages
// ("OpenGL 3.3 core", "WebGL 2").
struct GlRequest {
    int major = 3, minor = 3;
    bool es = false; // a GL ES context, not a core one
    const char* name = "";
};
GlRequest glRequest();
// With the new context current: empty when it is what was asked for, else
// what the driver offers instead ("the driver offers OpenGL 2.1").
std::string glShortfall();

// The kit's shaders are written for GLSL 3.30 core. On GL ES a source's
// first line "#version 330 core" becomes the ES version line and precision
// statements; on the desktop, and for any other source, it is returned as it
// is.
std::string shaderSource(std::string_view source);

// Draws `quads` quads of the bound vertex and quad-pattern index buffers, the
// first at vertex `firstVertex` (a multiple of 4).
void drawQuads(int quads, int firstVertex);

// Fills level 0 of the bound 2-D texture with width x height pixels.
void texImage(PixelFormat format, int width, int height, const void* pixels);
// Replaces all pixels of the bound Alpha8 texture.
void texSubImageAlpha(int width, int height, const std::uint8_t* pixels);
// Replaces a width x height rectangle of level 0 of the bound 2-D texture,
// from (x, y), with RGBA8 pixels (rows in the order of the texture's).
void texSubImageRgba(int x, int y, int width, int height, const std::uint8_t* pixels);
// Gives level 0 of the bound 2-D texture width x height colour pixels of
// undefined content, 8 bits a channel, in the framebuffer's layout: a
// texture to render into and copy from.
void texImageTarget(int width, int height);

// What a texture's sampling code depends on (its format, alpha swizzle and
// whether each side is a power of two), as a key that tells them apart; the
// texture is bound to `unit` to ask. 0 for every texture where the GL
// cannot be asked.
std::uint32_t samplingKeyOf(unsigned texture, int unit);

} // namespace kiln::gfx::detail
