// GlPlatformWeb: WebGL 2, GL ES 3.0 behind emscripten's headers.
#include <cstddef>
#include <vector>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/PixelConvert.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx::detail {

namespace {

// WebGL has no swizzles: an alpha image goes up as white RGBA.
std::vector<std::uint8_t> whiteWithAlpha(int width, int height, const std::uint8_t* pixels) {
    // Widened before multiplying, so the product is not formed in int.
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(count * 4);
    alphaToWhiteRgba({pixels, count}, rgba);
    return rgba;
}

// GL ES has no 16-bit normalised textures: 16-bit channels go up as the
// nearest half floats.
void halfImage(int width, int height, const std::uint16_t* rgba) {
    // Counts channels, not texels: a 2 by 3 image has 24 values.
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint16_t> half(count);
    unorm16ToHalf({rgba, count}, half);
    // Four half floats make an 8-byte texel, so rows are already multiples of 8 and carry no
    // padding. texImage puts the alignment back to 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, half.data());
}

} // namespace

GlRequest glRequest() { return {3, 0, true, "WebGL 2"}; } // SDL asks the browser for WebGL 2 as GL ES 3.0

std::string glShortfall() { return {}; } // a page without WebGL 2 gets no context at all

// Swaps the header rather than adding one, since a version directive has to come first. ES
// fragment shaders have no default float precision, hence the precision lines. A source that does
// not begin with exactly the desktop header comes back unchanged.
std::string shaderSource(std::string_view source) {
    constexpr std::string_view desktop = "#version 330 core\n";
    if (source.substr(0, desktop.size()) != desktop) return std::string(source);
    std::string es = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    es += source.substr(desktop.size());
    return es;
}

void drawQuads(int quads, int firstVertex) {
    // ES 3.0 has no base-vertex draw, so the start is moved in the index buffer instead:
    // firstVertex 8 is quad 2, index 12, byte offset 24. firstVertex must be a multiple of 4, and
    // the bound index buffer must hold absolute indices for the later quads too.
    const auto firstIndex = static_cast<std::size_t>(firstVertex / 4) * 6;
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(firstIndex * sizeof(std::uint16_t)));
}

// Only Rgba8 hands the pointer straight to GL, where null just allocates storage. The other
// formats read the pixels here first and need real ones.
void texImage(PixelFormat format, int width, int height, const void* pixels) {
    const auto texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (format) {
        case PixelFormat::Rgba8:
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            break;
        case PixelFormat::Rgba16:
            halfImage(width, height, static_cast<const std::uint16_t*>(pixels));
            break;
        case PixelFormat::Alpha8: {
            const std::vector<std::uint8_t> rgba =
                whiteWithAlpha(width, height, static_cast<const std::uint8_t*>(pixels));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            break;
        }
        case PixelFormat::Alpha16: {
            // White with that alpha, as half floats.
            const auto* alpha = static_cast<const std::uint16_t*>(pixels);
            // Everything starts at full scale, then each fourth value is replaced by the alpha.
            std::vector<std::uint16_t> rgba(texels * 4, 0xffff);
            for (std::size_t i = 0; i < texels; ++i) rgba[i * 4 + 3] = alpha[i];
            halfImage(width, height, rgba.data());
            break;
        }
    }
    // halfImage leaves 8 behind, which would misread later RGBA8 uploads of odd width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void texSubImageAlpha(int width, int height, const std::uint8_t* pixels) {
    // Sets no alignment of its own: four-byte texels need 4 or less, as texImage leaves it.
    const std::vector<std::uint8_t> rgba = whiteWithAlpha(width, height, pixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void texSubImageRgba(int x, int y, int width, int height, const std::uint8_t* pixels) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void texImageTarget(int width, int height) {
    // Null pixels give the texture storage without an upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

std::uint32_t samplingKeyOf(unsigned, int) { return 0; } // GL ES cannot be asked a texture's format

} // namespace kiln::gfx::detail
