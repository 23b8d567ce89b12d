// Texture: the kit's shared, reference-counted texture handle.
//
// A Texture is cheap to copy; the OpenGL texture is freed when the last copy
// goes. This header has no OpenGL in it, so code that only holds textures
// (the simulation) builds and runs without a GPU: an empty Texture is valid
// and simply draws nothing. A handle that outlives the OpenGL context (a
// process-wide texture ending at exit) frees nothing once the context is gone.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

namespace kiln {

class Texture {
public:
    struct Impl; // defined by the gfx layer
    Texture() = default;
    explicit Texture(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

    explicit operator bool() const { return impl_ != nullptr; }
    int getWidth() const;  // pixels; 0 for an empty handle
    int getHeight() const; // pixels; 0 for an empty handle
    unsigned glId() const; // the OpenGL name; 0 for an empty handle
    void reset() { impl_.reset(); }
    const std::shared_ptr<Impl>& impl() const { return impl_; }

private:
    std::shared_ptr<Impl> impl_;
};

// Decodes the embedded image resource (id, type) into a texture of the image's
// own size and alpha: clamp-to-edge, linear filtering, no mipmaps. 8- and
// 16-bit PNGs are accepted; both become textures of 8 bits a channel (a white
// image keeps its alpha alone). Throws ResourceLoadExc when the resource is
// missing or cannot be decoded. Needs a current OpenGL context.
Texture loadTextureResource(int id, const char* type);

// A texture made from raw pixels: width x height, four bytes a pixel (red,
// green, blue, alpha, not premultiplied), rows top first. Same sampling as
// loadTextureResource. Returns an empty handle when the size is not positive,
// the span is too short, or no OpenGL context is current.
Texture createTexture(int width, int height, std::span<const std::uint8_t> rgba);

} // namespace kiln
