// Font: the kit's shared font handle, TrueType data at a size.
//
// A size names the font's body in model-view units; its em square is
// kEmPerSize of it (the game's screens were laid out for a face whose lines
// are much shorter for their size than a modern face's lines at its em). At
// a scale of 1 on a window projection a size of 40 gives an em of 26 pixels
// (capitals are then about 20 pixels tall in a typical face, and a line
// takes ascent - descent + line gap, some 1.1 to 1.3 em, so 29 to 34
// pixels). The text drawing rasterises glyphs at the size they appear on
// screen, so text stays sharp when the virtual screen is scaled up. Fonts
// made from the same resource share the font data and the glyph atlases.
#pragma once
#include <memory>

namespace kiln {

// The em of a font, as a fraction of its size.
inline constexpr float kEmPerSize = 0.65f;

class Font {
public:
    struct Impl; // defined by the gfx layer
    Font() = default;
    explicit Font(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

    explicit operator bool() const { return impl_ != nullptr; }
    float getSize() const; // the size it was made at, not its em
    const std::shared_ptr<Impl>& impl() const { return impl_; }
    void reset() { impl_.reset(); }

private:
    std::shared_ptr<Impl> impl_;
};

// The embedded TrueType resource (id, type) at a size. Throws ResourceLoadExc
// when the resource is missing or is not a TrueType font.
Font loadFontResource(int id, const char* type, float size);

} // namespace kiln
