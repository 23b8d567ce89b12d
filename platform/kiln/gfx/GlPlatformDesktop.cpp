// GlPlatformDesktop: OpenGL 3.3 core through libepoxy.
#include <cstddef>
#include <vector>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/PixelConvert.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx::detail {

namespace {

// Samples as white with the red channel's value as alpha.
void swizzleAlpha() {
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

} // namespace

// The values follow GlRequest's field order: major, minor, es, name.
GlRequest glRequest() { return {3, 3, false, "OpenGL 3.3 core"}; }

std::string glShortfall() {
    // The context asked for is a floor; the driver may still hand out
    // something older.
    const int version = epoxy_gl_version();
    // epoxy reports the version as ten times the major plus the minor number, so 3.3 is 33 and
    // passes, while 2.1 is 21 and is split back into "2.1" below.
    if (version >= 33) return {};
    return "the driver offers OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

std::string shaderSource(std::string_view source) { return std::string(source); }

void drawQuads(int quads, int firstVertex) {
    // The quad pattern is always entered at its start; firstVertex is added to each index after it
    // is fetched. The 16-bit indices therefore limit the quads in one call, not how far into the
    // vertex buffer the call may begin.
    glDrawElementsBaseVertex(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr, firstVertex);
}

void texImage(PixelFormat format, int width, int height, const void* pixels) {
    const auto texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (format) {
        case PixelFormat::Rgba8: {
            // Null pixels convert nothing and pass null on, so the texture gets its size but
            // undefined content.
            std::vector<std::uint8_t> bgra(pixels ? texels * 4 : 0);
            if (pixels) rgbaToBgra({static_cast<const std::uint8_t*>(pixels), texels * 4}, bgra);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         pixels ? bgra.data() : nullptr);
            break;
        }
        case PixelFormat::Rgba16:
            // A texel is four 16-bit channels, 8 bytes, so rows of any width meet this alignment
            // without padding.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT, pixels);
            break;
        case PixelFormat::Alpha8:
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
            // Acts on whichever texture is bound, and stays with it when texSubImageAlpha later
            // replaces the pixels.
            swizzleAlpha();
            break;
        case PixelFormat::Alpha16:
            // Rows hold 2 bytes a texel: 3 texels take 6 bytes, which an alignment of 4 would read
            // as 8.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, width, height, 0, GL_RED, GL_UNSIGNED_SHORT, pixels);
            swizzleAlpha();
            break;
    }
    // Puts back GL's default, since the alignment is global and would otherwise carry over into
    // unrelated uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void texSubImageAlpha(int width, int height, const std::uint8_t* pixels) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void texSubImageRgba(int x, int y, int width, int height, const std::uint8_t* pixels) {
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // Holds the reordered copy only until the upload returns; the caller's pixels are left as they
    // are.
    std::vector<std::uint8_t> bgra(bytes);
    rgbaToBgra({pixels, bytes}, bgra);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
}

void texImageTarget(int width, int height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

std::uint32_t samplingKeyOf(unsigned texture, int unit) {
    // Changes GL state that is not restored: afterwards this unit is the active one and the
    // texture stays bound to it.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint format = 0, width = 0, height = 0, alpha = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, &alpha);
    // A power of two has one bit set, so 64 & 63 is 0 while 96 & 95 is 64. The n > 0 test keeps
    // out 0, which would pass the bit test.
    const auto powerOfTwo = [](GLint n) { return n > 0 && (n & (n - 1)) == 0; };
    // Packs the key without overlap: format in bits 16 to 31, alpha swizzle in bits 2 to 15, width
    // flag in bit 1, height flag in bit 0. A 256 x 100 texture ends in binary 10, so textures of
    // different sizes share a key when all four parts agree.
    return (static_cast<std::uint32_t>(format) & 0xffffu) << 16 | (static_cast<std::uint32_t>(alpha) & 0x3fffu) << 2 |
           (powerOfTwo(width) ? 2u : 0u) | (powerOfTwo(height) ? 1u : 0u);
}

} // namespace kiln::gfx::detail
