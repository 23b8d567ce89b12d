// Utf8: decoding the UTF-8 strings the text drawing is given.
//
// Well-formed sequences give their code point. A byte that does not start or
// continue a well-formed sequence (a stray continuation byte, a truncated,
// overlong or surrogate sequence, a value above U+10FFFF) gives U+FFFD and
// decoding resumes at the next byte, so Latin-1 text passed by mistake still
// shows one replacement character per odd byte and nothing is skipped.
#pragma once
#include <string_view>
#include <vector>

namespace kiln::gfx {

std::vector<char32_t> decodeUtf8(std::string_view text);
// The same into `out` (cleared first), reusing its storage.
void decodeUtf8(std::string_view text, std::vector<char32_t>& out);

} // namespace kiln::gfx
