// The art generator: its quantisation, and that running it reproduces the
// committed images byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/tools/artgen/ArtImage.h"
#include "tools/artgen/Canvas.h"

namespace fs = std::filesystem;

namespace {

TEST(Quantise, CapsOpacityAndKeepsStraightColour) {
    struct Case {
        int bits;
        double paint, limit;
        std::uint16_t alpha;
    };
    // Alpha is the smaller of paint and limit, times the maximum, rounded down: 0.05 * 65535 =
    // 3276.75 gives 3276. Paint 0.2 under limit 0.5 gives 0.2 * 65535 = 13107, so the limit caps
    // and does not scale.
    for (const Case c : {Case{16, 1.0, 0.5, 32767}, Case{8, 1.0, 0.5, 127}, Case{8, 1.0, 0.55, 140},
                         Case{16, 0.2, 0.5, 13107}, Case{16, 0.05, 0.05, 3276}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, paint " << c.paint << ", limit " << c.limit);
        artgen::Canvas canvas(1, 1);
        canvas.over(0, 0, {1.0, 0.5, 0.0}, c.paint);
        const auto q = canvas.quantise(c.bits, c.limit);
        const int maxv = c.bits == 16 ? 65535 : 255;
        EXPECT_EQ(q[3], c.alpha);
        EXPECT_EQ(q[0], maxv) << "colour is not darkened by the opacity";
        EXPECT_NEAR(q[1], maxv / 2.0, 1.0);
        EXPECT_EQ(q[2], 0);
    }
}

TEST(Quantise, GivesEmptyPixelsTheColourOfTheNearestArtwork) {
    artgen::Canvas canvas(9, 5);
    canvas.over(1, 2, {1, 0, 0}, 0.3); // red at the left
    canvas.over(7, 2, {0, 0, 1}, 0.3); // blue at the right
    const auto q = canvas.quantise(8, 1.0);
    auto px = [&](int x, int y, int c) { return q[(std::size_t(y) * 9 + x) * 4 + c]; };
    // (0, 0) lies 1 column and 2 rows from the red pixel but 7 columns from the blue one; (8, 4)
    // mirrors it.
    EXPECT_EQ(px(0, 0, 0), 255);
    EXPECT_EQ(px(0, 0, 2), 0);
    EXPECT_EQ(px(8, 4, 2), 255);
    EXPECT_EQ(px(8, 4, 0), 0);
    EXPECT_EQ(px(0, 0, 3), 0);
    // Half way both are near: a mix, never black.
    EXPECT_GT(px(4, 2, 0) + px(4, 2, 2), 200);
}

// Unpacks the wait status from std::system into the exit code; -1 stands for anything but a normal
// exit, so it cannot match the 0 or 2 the tests expect.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names are relative to dir, so sets taken from two different roots can be compared directly.
std::set<std::string> pngsBelow(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".png") out.insert(fs::relative(e.path(), dir).string());
    return out;
}

TEST(Generator, ReproducesTheCommittedImagesByteForByte) {
    const fs::path out = fs::temp_directory_path() / ("quembrite-artgen-" + std::to_string(::getpid()));
    // Files left under this name by an earlier process with the same id would otherwise be counted
    // as generated.
    fs::remove_all(out);
    ASSERT_EQ(run(std::string("'") + QB_ARTGEN_EXE + "' '" + out.string() + "'"), 0);
    const fs::path resources = QB_RESOURCES_DIR;
    const auto made = pngsBelow(out);
    std::set<std::string> committed;
    for (const auto& name : pngsBelow(resources)) committed.insert(name);
    EXPECT_EQ(made, committed) << "the generator writes exactly the committed images";
    EXPECT_EQ(made.size(), 12u);
    for (const auto& name : made) {
        const auto a = arttest::readBytes((out / name).string());
        const auto b = arttest::readBytes((resources / name).string());
        // readBytes gives an empty vector for a file it cannot open, and two of those would
        // compare equal.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name << " differs from the generator's output: rerun quembrite-artgen resources";
    }
    fs::remove_all(out);
}

TEST(Generator, RejectsAMissingOutputFolderArgument) {
    EXPECT_EQ(run(std::string("'") + QB_ARTGEN_EXE + "' 2>/dev/null"), 2);
    // Three arguments are refused like none at all, with the same exit code 2.
    EXPECT_EQ(run(std::string("'") + QB_ARTGEN_EXE + "' a b c 2>/dev/null"), 2);
}

} // namespace
