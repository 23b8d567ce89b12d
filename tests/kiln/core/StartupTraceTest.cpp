// The start-up trace: one whole line a mark when KILN_STARTUP_TRACE=1, from
// any thread, and nothing at all otherwise. The flag is read once a process,
// so each case runs in a child of its own (a death test re-run afresh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/kiln/core/StartupTrace.h"

namespace {

class StartupTrace : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupTrace, EachMarkIsOneLineWithItsTimeMemoryThreadAndStep) {
    EXPECT_EXIT(
        {
            setenv("KILN_STARTUP_TRACE", "1", 1);
            kiln::startupMark("window");
            std::thread([] { kiln::startupMark("image decoded"); }).join();
            kiln::startupMark("first frame presented");
            std::exit(kiln::startupTraceOn() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0),
        "^kiln start-up +[0-9]+\\.[0-9]{2} ms +[0-9]+\\.[0-9] MiB  \\[main\\] window\n"
        "kiln start-up +[0-9]+\\.[0-9]{2} ms +[0-9]+\\.[0-9] MiB  \\[[0-9a-f]{4}\\] image decoded\n"
        "kiln start-up +[0-9]+\\.[0-9]{2} ms +[0-9]+\\.[0-9] MiB  \\[main\\] first frame presented\n$");
}

TEST_F(StartupTrace, WithoutTheVariableNothingIsWritten) {
    for (const char* value : {static_cast<const char*>(nullptr), "0", "yes", ""}) {
        SCOPED_TRACE(value ? value : "(unset)");
        EXPECT_EXIT(
            {
                if (value) {
                    setenv("KILN_STARTUP_TRACE", value, 1);
                } else {
                    unsetenv("KILN_STARTUP_TRACE");
                }
                kiln::startupMark("window");
                std::exit(kiln::startupTraceOn() ? 3 : 0);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
}

} // namespace
