// TextureImpl: what a kiln::Texture handle shares: an OpenGL texture name,
// its pixel size and the context it lives in.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/kiln/gfx/GlContext.h"
#include "platform/kiln/gfx/Texture.h"
#include "platform/kiln/gfx/TileForm.h"

namespace kiln {

struct Texture::Impl {
    unsigned id = 0;
    int width = 0;
    int height = 0;
    // The texels that can show, half-open: those of alpha above 0 and one
    // more all round, which linear filtering blends in. Outside it every
    // sample is transparent and a draw leaves the framebuffer as it is, so
    // draws cover only this part. The whole texture when not known (a font
    // atlas that changes); empty (x1 <= x0) when nothing can show.
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
    // Told apart from every other texture made in the process, even one that
    // later gets the same GL name.
    std::uint64_t serial = 0;
    gfx::detail::ContextTag context;
    // What the picture holds, for drawing it as a tiled layer (TileForm.h);
    // null for a picture of no use there (and for one made without pixels).
    std::shared_ptr<const gfx::detail::TileForm> form;
    // The picture premultiplied by one alpha, for draws that copy it 1:1
    // (see Batch::copyOf): its GL name (0 for none yet) and that alpha; and
    // the alpha the last such draw asked for, and how many times in a row.
    unsigned copyId = 0;
    float copyAlpha = -1.0f;
    float askedAlpha = -1.0f;
    int askedTimes = 0;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // Frees the GL names only while the context they were made in is current.
    ~Impl();
};

namespace gfx::detail {

// How the pixels handed to makeTexture are laid out.
enum class PixelFormat {
    Rgba8,   // four bytes a pixel
    Rgba16,  // four 16-bit channels a pixel, native byte order
    Alpha8,  // one byte a pixel, sampled as white with that alpha
    Alpha16, // one 16-bit value a pixel, native byte order, likewise
};

// A 2-D texture of width x height (rows top first, so v = 0 is the top),
// clamp-to-edge, linear filtering, one level, at the precision of `format`.
// Its form is worked out from the pixels, unless it is given (worked out
// already, from the image the pixels were reduced from; null for none of
// use). Needs a current context; returns an empty handle when there is none
// or the size is not positive.
Texture makeTexture(int width, int height, PixelFormat format, const void* pixels,
                    std::optional<std::shared_ptr<const TileForm>> form = std::nullopt);

} // namespace gfx::detail
} // namespace kiln
