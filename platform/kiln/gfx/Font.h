// Font: the kit's shared font handle, TrueType data at a size.
//
// The size is the font's pixel height at a virtual-screen scale of 1; the
// text drawing rasterises glyphs at the size they appear on screen, so text
// stays sharp when the virtual screen is scaled up.
#pragma once
#include <memory>

namespace kiln {

class Font {
public:
    struct Impl;                 // defined by the gfx layer
    Font() = default;
    explicit Font(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

    explicit operator bool() const { return impl_ != nullptr; }
    float getSize() const;
    const std::shared_ptr<Impl>& impl() const { return impl_; }
    void reset() { impl_.reset(); }

private:
    std::shared_ptr<Impl> impl_;
};

// The embedded TrueType resource (id, type) at a size. Throws ResourceLoadExc
// when the resource is missing or is not a TrueType font.
Font loadFontResource(int id, const char* type, float size);

} // namespace kiln
