// GlPlatform: where the drawing layer's GL differs between platforms.
//
// The desktop draws with OpenGL 3.3 core through libepoxy; the browser with
// WebGL 2, which is GL ES 3.0 behind emscripten's headers. Everything else in
// the layer is written once, against the calls the two share. What ES lacks:
//   - GLSL 3.30: its shaders say "#version 300 es" and set their precision;
//   - glDrawElementsBaseVertex: batches start on whole quads, so the quad
//     index pattern is entered at the first quad's indices instead;
//   - 16-bit normalised textures: 16-bit images become half floats;
//   - texture swizzles (WebGL): alpha images are uploaded as white RGBA.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define KILN_GL_ES 1
#else
#include <epoxy/gl.h>
#endif

namespace kiln::gfx::detail {

enum class PixelFormat; // TextureImpl.h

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

} // namespace kiln::gfx::detail
