// Utf8: a strict UTF-8 decoder with one replacement character per bad byte.
#include "platform/kiln/gfx/Utf8.h"

namespace kiln::gfx {

// Each lead byte fixes how many continuation bytes follow and the smallest code point that length
// may carry, and the result is accepted only after both are checked. This overload wraps the one
// below, which does the work and can reuse a caller's vector.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    decodeUtf8(text, out);
    return out;
}

void decodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    // Every pass consumes at least one byte for its one code point, so the output never outgrows
    // this.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = s[i];
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0, min = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            cp = b0 & 0x1Fu;
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            cp = b0 & 0x0Fu;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            cp = b0 & 0x07u;
            min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off by the end reads nothing past it.
            if (i + static_cast<std::size_t>(k) >= n || (s[i + k] & 0xC0u) != 0x80u) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Only the lead is dropped: E2 82 41 gives U+FFFD, U+FFFD, then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

} // namespace kiln::gfx
