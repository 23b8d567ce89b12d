// The console's tee on Windows: standard error gets every character at once,
// the debug output gets the same text in whole zero-terminated lines.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kiln/core/TeeLineBuffer.h"

namespace {

// The sink is a plain function with no state of its own, so its calls collect in this global. Each
// test has to clear it first.
std::vector<std::string> handed; // what the sink received, call by call

// The text is copied up to its terminating zero, so the pointer need only be valid during the
// call.
void record(const char* text) { handed.emplace_back(text); }

struct Step {
    // Only null means flush; an empty string would be an ordinary write of nothing.
    const char* write; // text written, or null for a flush
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> lines; // the sink's calls, in order
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TeeLineBufferTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { handed.clear(); }
};

TEST_P(TeeLineBufferTest, HandsOverWholeLinesAndPassesEveryCharacterOn) {
    std::ostringstream next;
    kiln::TeeLineBuffer buffer(next.rdbuf(), record);
    std::ostream out(&buffer);
    std::string written;
    for (const Step& step : GetParam().steps) {
        if (step.write) {
            out << step.write;
            written += step.write;
        } else {
            out << std::flush;
        }
    }
    EXPECT_EQ(next.str(), written);
    // The buffer is still alive here, so "partial" without a flush must not have reached the sink
    // yet.
    EXPECT_EQ(handed, GetParam().lines);
}

// In "one\ntwo" the newline hands over "one\n" at once, while "two" waits for the flush and
// arrives without a newline. A flush with nothing waiting makes no call.
INSTANTIATE_TEST_SUITE_P(
    Writes, TeeLineBufferTest,
    ::testing::Values(
        Case{"OneLine", {{"Chime error! (23) File not found.\n"}}, {"Chime error! (23) File not found.\n"}},
        Case{"LineInPieces", {{"Chime "}, {"error"}, {"!\n"}}, {"Chime error!\n"}},
        Case{"TwoLinesInOneWrite", {{"first\nsecond\n"}}, {"first\n", "second\n"}},
        Case{"NoNewlineWaitsForTheFlush", {{"partial"}}, {}},
        Case{"FlushHandsOverTheRest", {{"one\ntwo"}, {nullptr}}, {"one\n", "two"}},
        Case{"FlushWithNothingWaitingSaysNothing", {{"line\n"}, {nullptr}, {nullptr}}, {"line\n"}},
        Case{"EmptyLines", {{"\n\n"}}, {"\n", "\n"}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(TeeLineBuffer, EndlHandsOverOneLineAndFlushesTheNextBuffer) {
    handed.clear();
    std::ostringstream next;
    kiln::TeeLineBuffer buffer(next.rdbuf(), record);
    std::ostream out(&buffer);
    // The number and the text arrive as separate writes, and endl adds a newline and then flushes.
    // A single sink call shows that the flush sent no empty line after it.
    out << "status " << 255 << std::endl;
    EXPECT_EQ(handed, std::vector<std::string>{"status 255\n"});
    EXPECT_EQ(next.str(), "status 255\n");
}

TEST(TeeLineBuffer, WorksWithoutANextBuffer) {
    handed.clear();
    kiln::TeeLineBuffer buffer(nullptr, record);
    std::ostream out(&buffer);
    out << "only the sink\n";
    // A null next buffer must not count as a failed write, or the stream would stop accepting
    // text.
    EXPECT_TRUE(out.good());
    EXPECT_EQ(handed, std::vector<std::string>{"only the sink\n"});
}

TEST(TeeLineBuffer, AFailingNextBufferFailsTheStream) {
    handed.clear();
    struct Refusing : std::streambuf {
    } refusing; // the base class accepts no characters
    kiln::TeeLineBuffer buffer(&refusing, record);
    std::ostream out(&buffer);
    out << "lost\n";
    // The stream sets its bad bit only if the tee passes the refusal back.
    EXPECT_TRUE(out.bad());
}

} // namespace
