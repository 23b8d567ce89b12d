// The resource-list parser of the embed tool.
#include <gtest/gtest.h>

#include "tools/embed/ResourceList.h"

namespace {

using kiln::embed::Entry;
using kiln::embed::parseResourceList;

// Feeds short texts to parseResourceList() and checks either the entries it fills in or the exact
// error sentence. Good input must keep its order and its line numbers in the text; bad input must
// return false with a message that starts with the number of the faulty line.
TEST(ResourceList, ReadsEntriesInOrderSkippingCommentsAndBlanks) {
    const std::string text = "# header comment\n"
                             "IMAGE 128 diamonds.png\n"
                             "\n"
                             "TTF\t133   font.ttf   # trailing comment\n"
                             "   IMAGE 7 sub/dir.png\r\n";
    std::vector<Entry> entries;
    std::string error;
    ASSERT_TRUE(parseResourceList(text, entries, error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, "IMAGE");
    EXPECT_EQ(entries[0].id, 128);
    EXPECT_EQ(entries[0].file, "diamonds.png");
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[1].type, "TTF");
    EXPECT_EQ(entries[1].id, 133);
    EXPECT_EQ(entries[1].file, "font.ttf");
    // Neither the leading spaces nor the carriage return before the newline may end up in the file
    // name.
    EXPECT_EQ(entries[2].file, "sub/dir.png");
    EXPECT_EQ(entries[2].line, 5);
}

struct BadCase {
    const char* text;
    const char* error;
};

class ResourceListError : public ::testing::TestWithParam<BadCase> {};

TEST_P(ResourceListError, NamesTheLineAndTheFault) {
    std::vector<Entry> entries;
    std::string error;
    EXPECT_FALSE(parseResourceList(GetParam().text, entries, error));
    // The whole message is compared, so a change of wording in the parser has to be made in the
    // cases too.
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceListError,
    ::testing::Values(BadCase{"IMAGE 1\n", "1: expected \"TYPE ID FILE\", found 2 words"},
                      BadCase{"# c\nIMAGE 1 a.png extra\n", "2: expected \"TYPE ID FILE\", found 4 words"},
                      BadCase{"IMAGE x1 a.png\n", "1: the id \"x1\" is not a non-negative decimal integer"},
                      BadCase{"IMAGE -1 a.png\n", "1: the id \"-1\" is not a non-negative decimal integer"},
                      BadCase{"IMAGE 99999999999 a.png\n",
                              "1: the id \"99999999999\" is not a non-negative decimal integer"},
                      BadCase{"IM-AGE 1 a.png\n", "1: the type \"IM-AGE\" is not a word of letters, digits and '_'"},
                      BadCase{"IMAGE 1 a.png\nIMAGE 1 b.png\n", "2: IMAGE 1 is listed twice"}));

// Uniqueness goes by type and id together, so 5 may stand once under each type.
TEST(ResourceList, SameIdUnderTwoTypesIsAllowed) {
    std::vector<Entry> entries;
    std::string error;
    EXPECT_TRUE(parseResourceList("IMAGE 5 a.png\nTTF 5 b.ttf\n", entries, error)) << error;
    EXPECT_EQ(entries.size(), 2u);
}

} // namespace
