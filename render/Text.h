// Text: builds the screens' texts from literals and integers into a string
// that keeps its capacity, so drawing the same texts every frame allocates
// nothing once the string has grown. Integers are written in plain decimal:
// a minus sign when negative, no padding, no grouping, no plus sign.
#pragma once
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

namespace text {

inline void appendPart(std::string& out, std::string_view literal) { out.append(literal); }
inline void appendPart(std::string& out, const char* literal) { out.append(literal); }

template <typename Int>
requires std::is_integral_v<Int>
void appendPart(std::string& out, Int value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// out = the parts, one after the other, with nothing between them.
template <typename... Parts>
void assign(std::string& out, const Parts&... parts) {
    out.clear();
    (appendPart(out, parts), ...);
}

} // namespace text
