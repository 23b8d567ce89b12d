// Texture: embedded images into OpenGL textures, and the handle's size
// queries.
#include "platform/kiln/gfx/TextureImpl.h"

#include <climits>
#include <memory>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/ImageDecode.h"

namespace kiln {

Texture::Impl::~Impl() {
    if (id == 0) return;
    if (!gfx::detail::isCurrent(context)) return; // the context is gone: its names went with it
    gfx::detail::Batch::instance().textureDeleted(id);
    glDeleteTextures(1, &id);
}

int Texture::getWidth() const { return impl_ ? impl_->width : 0; }
int Texture::getHeight() const { return impl_ ? impl_->height : 0; }
unsigned Texture::glId() const { return impl_ ? impl_->id : 0; }

namespace gfx::detail {

Texture makeTexture(int width, int height, PixelFormat format, const void* pixels) {
    const ContextTag context = currentContext();
    if (context.handle == nullptr || width <= 0 || height <= 0) return {};
    auto impl = std::make_shared<Texture::Impl>();
    impl->width = width;
    impl->height = height;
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
    texImage(format, width, height, pixels);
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
    const Texture texture = gfx::detail::makeTexture(
        image.width, image.height,
        image.sixteenBit ? gfx::detail::PixelFormat::Rgba16 : gfx::detail::PixelFormat::Rgba8, image.pixels.get());
    // Without a context there is nowhere to put the pixels.
    if (!texture) throw ResourceLoadExc(id, type);
    return texture;
}

} // namespace kiln
