// The UTF-8 decoder behind the text drawing.
#include <gtest/gtest.h>

#include "platform/kiln/gfx/Utf8.h"

namespace {

// One row of the table: the raw bytes and the exact code points they must decode to, with U+FFFD
// standing for malformed input.
struct Utf8Case {
    const char* name;
    // Filled from a plain literal, so it ends at the first zero byte; a case containing one needs
    // an explicit length.
    std::string bytes;
    std::vector<char32_t> expected;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Decodes) {
    EXPECT_EQ(kiln::gfx::decodeUtf8(GetParam().bytes), GetParam().expected) << GetParam().name;
}

// The three-byte case works out as 0x2000 + 0x80 + 0x2C = 0x20AC. In the overlong, surrogate and
// out-of-range rows every byte yields its own U+FFFD. The stray continuation literal is split
// because \x would otherwise take the following a as a hex digit.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Test,
                         ::testing::Values(Utf8Case{"ascii", "Ab 1\n", {'A', 'b', ' ', '1', '\n'}},
                                           Utf8Case{"latin1 letters", "\xC3\xA9\xC3\x9F\xC3\xBF", {0xE9, 0xDF, 0xFF}},
                                           Utf8Case{"three bytes", "\xE2\x82\xAC", {0x20AC}},
                                           Utf8Case{"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
                                           Utf8Case{"raw latin1 byte", "caf\xE9!", {'c', 'a', 'f', 0xFFFD, '!'}},
                                           Utf8Case{"stray continuation",
                                                    "\x80"
                                                    "a",
                                                    {0xFFFD, 'a'}},
                                           Utf8Case{"truncated at end", "a\xC3", {'a', 0xFFFD}},
                                           Utf8Case{"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
                                           Utf8Case{"overlong three", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
                                           Utf8Case{"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
                                           Utf8Case{
                                               "beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
                                           Utf8Case{"empty", "", {}}),
                         [](const auto& testInfo) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique: "beyond U+10FFFF" becomes beyond_U_10FFFF, so
                             // names differing only in punctuation would collide.
                             std::string n = testInfo.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
