// ResultTest: the result table — every code has its own sentence, the codes
// and names are unique, and anything outside the table reads "Unknown error.".
#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "platform/chime/Result.h"

namespace chime {
namespace {

TEST(ResultTable, EveryCodeHasItsOwnSentence) {
    std::set<int> codes;
    std::set<std::string> names, texts;
    for (const ResultInfo& info : resultTable()) {
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(codes.insert(info.code).second) << "code listed twice";
        EXPECT_TRUE(names.insert(info.name).second);
        EXPECT_TRUE(texts.insert(info.text).second) << "two codes share a text";
        const std::string text = errorString(info.code);
        EXPECT_EQ(text, info.text);
        EXPECT_NE(text, "Unknown error.");
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.back(), '.');
    }
    // The codes the engine's callers rely on by number.
    EXPECT_TRUE(codes.count(0));
    EXPECT_TRUE(codes.count(58));
    for (Result r :
         {ERR_FILE_NOTFOUND, ERR_FILE_BAD, ERR_FILE_VERSION, ERR_EVENT_NOTFOUND, ERR_PARAMETER_NOTFOUND,
          ERR_INVALID_HANDLE, ERR_INVALID_PARAM, ERR_UNINITIALIZED, ERR_INITIALIZED, ERR_OUTPUT_INIT, ERR_MEMORY})
        EXPECT_TRUE(codes.count(r)) << r;
    EXPECT_EQ(ERR_OUTPUT_CREATEBUFFER, 58);
}

TEST(ResultTable, CodesOutsideTheTableAreUnknown) {
    for (int code : {-1, 19, 57, 59, 97, 98, 1000, INT_MIN, INT_MAX})
        EXPECT_STREQ(errorString(code), "Unknown error.") << code;
}

} // namespace
} // namespace chime
