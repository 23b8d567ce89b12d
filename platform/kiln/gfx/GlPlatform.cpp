// GlPlatform: the desktop's and the browser's GL, side by side.
#include "platform/kiln/gfx/GlPlatform.h"

#include <cstddef>
#include <vector>

#include "platform/kiln/gfx/PixelConvert.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx::detail {

namespace {
#ifdef KILN_GL_ES
// Expands one alpha byte per texel into four bytes, so a 5 x 2 image of 10 bytes becomes 40. The
// result is held in the returned vector, which the caller must keep alive until its GL upload call
// has returned.
std::vector<std::uint8_t> whiteWithAlpha(int width, int height, const std::uint8_t* pixels) {
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(count * 4);
    alphaToWhiteRgba({pixels, count}, rgba);
    return rgba;
}
#endif
} // namespace

// Only a source that begins with exactly the desktop version line, newline included, is rewritten.
// GLSL ES wants its version directive first, so the precision statements go after it and the rest
// of the source follows unchanged.
std::string shaderSource(std::string_view source) {
#ifdef KILN_GL_ES
    constexpr std::string_view desktop = "#version 330 core\n";
    // substr clamps to the source's length, so a source shorter than the version line just
    // compares unequal.
    if (source.substr(0, desktop.size()) == desktop) {
        std::string es = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
        es += source.substr(desktop.size());
        return es;
    }
#endif
    return std::string(source);
}

void drawQuads(int quads, int firstVertex) {
#ifdef KILN_GL_ES
    // Without a base vertex the offset goes into the index buffer: four vertices and six indices
    // make a quad, so firstVertex 8 is quad 2, index 12, byte 24. The indices stored there must
    // already name vertices 8 to 11, so the pattern has to reach the last quad drawn.
    const auto firstIndex = static_cast<std::size_t>(firstVertex / 4) * 6;
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(firstIndex * sizeof(std::uint16_t)));
#else
    // Reads the pattern from its start and adds firstVertex to each index, so 0 to 3 address
    // vertices 8 to 11 when firstVertex is 8.
    glDrawElementsBaseVertex(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr, firstVertex);
#endif
}

void texImage(PixelFormat format, int width, int height, const void* pixels) {
    switch (format) {
        case PixelFormat::Rgba8: {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#ifdef KILN_GL_ES
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
            const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
            // With null pixels the vector stays empty and GL is handed null, which allocates the
            // storage and leaves its content undefined.
            std::vector<std::uint8_t> bgra(pixels ? bytes : 0);
            if (pixels) rgbaToBgra({static_cast<const std::uint8_t*>(pixels), bytes}, bgra);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         pixels ? bgra.data() : nullptr);
#endif
            break;
        }
        case PixelFormat::Rgba16: {
#ifdef KILN_GL_ES
            // Counts channels, not texels: each of the four becomes one 16-bit half float.
            const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
            std::vector<std::uint16_t> half(count);
            unorm16ToHalf({static_cast<const std::uint16_t*>(pixels), count}, half);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, half.data());
#else
            glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT, pixels);
#endif
            break;
        }
        case PixelFormat::Alpha8: {
#ifdef KILN_GL_ES
            const std::vector<std::uint8_t> rgba =
                whiteWithAlpha(width, height, static_cast<const std::uint8_t*>(pixels));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
#else
            // Alpha rows are packed without padding. At an alignment of 4, a row 5 texels wide
            // would be read as 8 bytes, skewing the picture and running past the end of the
            // buffer.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
            const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            // The swizzle is state of the bound texture, so it outlasts later pixel uploads and
            // texSubImageAlpha need not set it again.
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
            break;
        }
    }
    // Unpack alignment is global GL state. Left at 8 by the 16-bit case, it would make a later
    // RGBA8 upload 3 texels wide read 16 bytes a row instead of 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void texImageTarget(int width, int height) {
#ifdef KILN_GL_ES
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
}

void texSubImageRgba(int x, int y, int width, int height, const std::uint8_t* pixels) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#ifdef KILN_GL_ES
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // GL has copied client memory by the time the upload call returns, so the converted pixels can
    // be a local.
    std::vector<std::uint8_t> bgra(bytes);
    rgbaToBgra({pixels, bytes}, bgra);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
#endif
}

void texSubImageAlpha(int width, int height, const std::uint8_t* pixels) {
#ifdef KILN_GL_ES
    const std::vector<std::uint8_t> rgba = whiteWithAlpha(width, height, pixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
#else
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#endif
}

} // namespace kiln::gfx::detail
