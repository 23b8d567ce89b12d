// FontFace: TrueType data read through stb_truetype, and loading a font
// resource into a kiln::Font.
#include "platform/kiln/gfx/FontFace.h"

#include <cmath>
#include <cstring>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/GlyphAtlas.h"

#include <stb_truetype.h>

namespace kiln::gfx::detail {
namespace {

// Turns a font resource's bytes into a shared face and answers glyph queries from it.
// loadFontResource reuses a face that is still alive or has fromData check the bytes, copy them
// and initialise stb_truetype on the copy; every later query reads that one stbtt_fontinfo.
// Metrics stay in font units until a caller's scale is applied. Kerning results and per-size
// atlases are filled in on demand and live as long as the face.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// stb_truetype trusts its input. Before handing it the bytes we check that
// they are a single TrueType font whose table directory and tables lie inside
// the data, and that the tables it reads are there.
bool plausibleTrueType(std::span<const std::uint8_t> d) {
    if (d.size() < 12) return false;
    const std::uint32_t tag = be32(d.data());
    // OpenType fonts with CFF outlines ('OTTO') and font collections ('ttcf') carry other tags, so
    // they are refused here.
    if (tag != 0x00010000u && tag != 0x74727565u /* 'true' */) return false;
    const std::size_t tables = be16(d.data() + 4);
    // The header takes 12 bytes and each table record 16, so a font with 10 tables needs at least
    // 172 bytes before any record may be read.
    if (tables == 0 || 12 + tables * 16 > d.size()) return false;
    const char* needed[] = {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"};
    int found = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::uint8_t* rec = d.data() + 12 + i * 16;
        const std::uint64_t offset = be32(rec + 8), length = be32(rec + 12);
        // The sum is 64-bit: two large 32-bit fields cannot wrap round to a small end that would
        // pass.
        if (offset + length > d.size()) return false;
        for (const char* n : needed) {
            if (std::memcmp(rec, n, 4) == 0) ++found;
        }
    }
    return found == static_cast<int>(std::size(needed));
}

} // namespace

struct FontFace::Stb {
    stbtt_fontinfo info{};
};

FontFace::FontFace() : stb_(std::make_unique<Stb>()) {}
// Defined here, where Stb and GlyphAtlas are complete types, because the unique_ptr members need
// that to delete them.
FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::fromData(std::span<const std::uint8_t> data) {
    if (!plausibleTrueType(data)) return nullptr;
    std::shared_ptr<FontFace> face(new FontFace());
    // stb_truetype keeps a pointer into these bytes instead of copying them, so they are stored
    // before stbtt_InitFont and data_ must not change afterwards.
    face->data_.assign(data.begin(), data.end());
    if (!stbtt_InitFont(&face->stb_->info, face->data_.data(), 0)) return nullptr;
    stbtt_GetFontVMetrics(&face->stb_->info, &face->ascent_, &face->descent_, &face->lineGap_);
    if (face->ascent_ - face->descent_ <= 0) return nullptr;
    return face;
}

float FontFace::scaleForEm(float pixels) const { return stbtt_ScaleForMappingEmToPixels(&stb_->info, pixels); }

int FontFace::glyphIndex(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&stb_->info, static_cast<int>(codepoint));
}

float FontFace::advance(int glyph, float scale) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&stb_->info, glyph, &adv, &lsb);
    return static_cast<float>(adv) * scale;
}

float FontFace::kerning(int left, int right, float scale) const {
    // Glyph indices are 16-bit in TrueType, so a pair fits one key.
    const std::uint32_t pair = (static_cast<std::uint32_t>(left) << 16) | (static_cast<std::uint32_t>(right) & 0xFFFFu);
    // Glyphs 3 and 5 give pair 0x00030005 and key 0x00030006. Only the pair 0xFFFFFFFF wraps to 0,
    // which would look like an empty slot, so the loop skips it.
    const std::uint32_t key = pair + 1u;
    constexpr std::size_t kSlots = 4096; // a power of two
    constexpr int kProbes = 16;
    if (kerning_.empty()) kerning_.resize(kSlots);
    std::size_t i = (pair * 2654435761u) & (kSlots - 1);
    for (int probe = 0; probe < kProbes && key != 0; ++probe, i = (i + 1) & (kSlots - 1)) {
        KernSlot& slot = kerning_[i];
        if (slot.key == key) return static_cast<float>(slot.units) * scale;
        // Slots are never emptied again, so the first empty one on the probe path proves the pair
        // is not stored yet. The units are kept unscaled, so one entry serves every text size.
        if (slot.key == 0) {
            slot.key = key;
            slot.units = stbtt_GetGlyphKernAdvance(&stb_->info, left, right);
            return static_cast<float>(slot.units) * scale;
        }
    }
    // The neighbourhood is full (or the key wrapped): ask the font.
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&stb_->info, left, right)) * scale;
}

FontFace::Bitmap FontFace::rasterise(int glyph, float scale) const {
    Bitmap bm;
    if (stbtt_IsGlyphEmpty(&stb_->info, glyph)) return bm;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&stb_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return bm;
    bm.width = x1 - x0;
    bm.height = y1 - y0;
    // The offsets are in y-down pixels: a box from (1, -12) to (9, 0) gives an 8 by 12 bitmap
    // whose top lies 12 pixels above the baseline.
    bm.xoff = x0;
    bm.yoff = y0;
    bm.pixels.assign(static_cast<std::size_t>(bm.width) * static_cast<std::size_t>(bm.height), 0);
    stbtt_MakeGlyphBitmap(&stb_->info, bm.pixels.data(), bm.width, bm.height, bm.width, scale, scale, glyph);
    return bm;
}

GlyphAtlas& FontFace::atlas(int pixelSize) {
    constexpr std::size_t kKeptSizes = 8;
    // Stamped before the lookup, so a new size already has an entry here without an atlas; the
    // search for the oldest therefore skips it.
    lastUse_[pixelSize] = ++useClock_;
    auto it = atlases_.find(pixelSize);
    if (it != atlases_.end()) return *it->second;
    if (atlases_.size() >= kKeptSizes) {
        auto oldest = lastUse_.end();
        for (auto u = lastUse_.begin(); u != lastUse_.end(); ++u) {
            if (u->first != pixelSize && atlases_.count(u->first) &&
                (oldest == lastUse_.end() || u->second < oldest->second)) {
                oldest = u;
            }
        }
        if (oldest != lastUse_.end()) {
            Batch::instance().flush(); // a pending batch may still sample it
            // Ends the life of any reference atlas() returned earlier for that size. The lastUse_
            // entry goes second because its key is still needed here.
            atlases_.erase(oldest->first);
            lastUse_.erase(oldest);
        }
    }
    auto made = std::make_unique<GlyphAtlas>(*this, pixelSize);
    GlyphAtlas& ref = *made;
    atlases_.emplace(pixelSize, std::move(made));
    return ref;
}

} // namespace kiln::gfx::detail

namespace kiln {

float Font::getSize() const { return impl_ ? impl_->size : 0.0f; }

Font loadFontResource(int id, const char* type, float size) {
    const std::span<const std::uint8_t> data = findResource(id, type); // throws when missing
    // Fonts made from the same resource share one face, and so its atlases.
    static std::map<const std::uint8_t*, std::weak_ptr<gfx::detail::FontFace>> faces;
    // The map holds weak pointers, so a face is freed with its last Font and the next load builds
    // it again.
    std::shared_ptr<gfx::detail::FontFace> face = faces[data.data()].lock();
    if (face && !face->sameData(data)) face.reset(); // another table at the same address
    if (!face) {
        face = gfx::detail::FontFace::fromData(data);
        if (!face) throw ResourceLoadExc(id, type);
        faces[data.data()] = face;
    }
    auto impl = std::make_shared<Font::Impl>();
    impl->face = std::move(face);
    impl->size = size;
    return Font(std::move(impl));
}

} // namespace kiln
