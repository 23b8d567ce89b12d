// Texture: embedded images into OpenGL textures, and the handle's size
// queries.
#include "platform/kiln/gfx/TextureImpl.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/ImageDecode.h"
#include "platform/kiln/gfx/PixelConvert.h"

namespace kiln {

Texture::Impl::~Impl() {
    if (id == 0) return;
    if (!gfx::detail::isCurrent(context)) return; // the context is gone: its names went with it
    gfx::detail::Batch::instance().textureDeleted(id);
    glDeleteTextures(1, &id);
    if (copyId != 0) {
        gfx::detail::Batch::instance().textureDeleted(copyId);
        glDeleteTextures(1, &copyId);
    }
}

int Texture::getWidth() const { return impl_ ? impl_->width : 0; }
int Texture::getHeight() const { return impl_ ? impl_->height : 0; }
unsigned Texture::glId() const { return impl_ ? impl_->id : 0; }

namespace gfx::detail {
namespace {

// The box of the texels with alpha above 0, grown by one texel and kept
// inside the texture (see Texture::Impl); empty when there are none.
template <class Channel>
void findInk(Texture::Impl& t, const Channel* rgba) {
    int x0 = t.width, y0 = t.height, x1 = -1, y1 = -1;
    for (int y = 0; y < t.height; ++y) {
        const Channel* row = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) * 4;
        for (int x = 0; x < t.width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) {
        t.inkX0 = t.inkY0 = t.inkX1 = t.inkY1 = 0;
        return;
    }
    t.inkX0 = std::max(x0 - 1, 0);
    t.inkY0 = std::max(y0 - 1, 0);
    t.inkX1 = std::min(x1 + 2, t.width);
    t.inkY1 = std::min(y1 + 2, t.height);
}

// True when every texel's colour is full white, so that only its alpha tells
// the texels apart.
template <class Channel>
bool allWhite(const Channel* rgba, std::size_t texels, Channel full) {
    for (std::size_t i = 0; i < texels; ++i) {
        const Channel* t = rgba + i * 4;
        if (t[0] != full || t[1] != full || t[2] != full) return false;
    }
    return true;
}

// The alpha channel alone, one value a texel.
template <class Channel>
std::vector<Channel> alphaOf(const Channel* rgba, std::size_t texels) {
    std::vector<Channel> alpha(texels);
    for (std::size_t i = 0; i < texels; ++i) alpha[i] = rgba[i * 4 + 3];
    return alpha;
}

} // namespace

Texture makeTexture(int width, int height, PixelFormat format, const void* pixels,
                    std::optional<std::shared_ptr<const TileForm>> form) {
    const ContextTag context = currentContext();
    if (context.handle == nullptr || width <= 0 || height <= 0) return {};
    auto impl = std::make_shared<Texture::Impl>();
    impl->width = width;
    impl->height = height;
    impl->inkX1 = width;
    impl->inkY1 = height;
    static std::uint64_t serials = 0;
    impl->serial = ++serials;
    if (pixels && format == PixelFormat::Rgba8) findInk(*impl, static_cast<const std::uint8_t*>(pixels));
    if (pixels && format == PixelFormat::Rgba16) findInk(*impl, static_cast<const std::uint16_t*>(pixels));
    if (form)
        impl->form = std::move(*form);
    else if (pixels && format == PixelFormat::Rgba8)
        impl->form = keptForm(tileFormOf(width, height, static_cast<const std::uint8_t*>(pixels)));
    else if (pixels && format == PixelFormat::Rgba16)
        impl->form = keptForm(tileFormOf(width, height, static_cast<const std::uint16_t*>(pixels)));
    impl->context = context;
    glGenTextures(1, &impl->id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, impl->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // A white image is kept as its alpha alone, in the same precision: it
    // samples to the same values and a rasteriser without a GPU filters one
    // channel instead of four (the background layers and the spikes are such
    // images).
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels && format == PixelFormat::Rgba8 &&
        allWhite<std::uint8_t>(static_cast<const std::uint8_t*>(pixels), texels, 0xff)) {
        const std::vector<std::uint8_t> alpha = alphaOf(static_cast<const std::uint8_t*>(pixels), texels);
        texImage(PixelFormat::Alpha8, width, height, alpha.data());
    } else if (pixels && format == PixelFormat::Rgba16 &&
               allWhite<std::uint16_t>(static_cast<const std::uint16_t*>(pixels), texels, 0xffff)) {
        const std::vector<std::uint16_t> alpha = alphaOf(static_cast<const std::uint16_t*>(pixels), texels);
        texImage(PixelFormat::Alpha16, width, height, alpha.data());
    } else {
        texImage(format, width, height, pixels);
    }
    return Texture(std::move(impl));
}

} // namespace gfx::detail

Texture createTexture(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0) return {};
    const auto need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    if (rgba.size() < need) return {};
    return gfx::detail::makeTexture(width, height, gfx::detail::PixelFormat::Rgba8, rgba.data());
}

Texture loadTextureResource(int id, const char* type) {
    const std::span<const std::uint8_t> data = findResource(id, type); // throws when missing
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) throw ResourceLoadExc(id, type);
    const gfx::detail::DecodedImage image = gfx::detail::decodeResourceImage(data, type);
    if (!image.pixels) throw ResourceLoadExc(id, type);
    // A 16-bit image goes up in 8 bits a channel. Drawn into the window's
    // 8-bit framebuffer with a tint of at most one, its texels rounded to
    // bytes move no pixel by more than a level; kept at 16 bits it would be
    // one more texture format, and every program that samples it one more
    // compile on a first launch. What a tiled layer is drawn from is still
    // the image's own (worked out, like the bytes, with the decoding).
    const Texture texture = gfx::detail::makeTexture(image.width, image.height, gfx::detail::PixelFormat::Rgba8,
                                                     image.bytes.get(), image.form);
    // Without a context there is nowhere to put the pixels.
    if (!texture) throw ResourceLoadExc(id, type);
    return texture;
}

} // namespace kiln
