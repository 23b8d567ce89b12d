// The CPU-side matrix stack: directions of rotation, nesting, the window
// projection. Checked on what lands in the framebuffer where it matters.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/Gfx.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

// Takes the point at z 0 and w 1, so translations count, through whatever matrix is on top of the
// stack at the moment of the call. A result is therefore wanted before the pop that ends its
// level.
glm::vec2 apply(glm::vec2 p) {
    const glm::vec4 r = gfx::modelView() * glm::vec4(p, 0, 1);
    return {r.x, r.y};
}

// The transform is a plain function pointer, so a case's lambda can't capture anything. It changes
// the current model-view, under which `in` should land on `out`.
struct TransformCase {
    const char* name;
    void (*transform)();
    glm::vec2 in, out;
};

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTest, MapsThePoint) {
    const auto& c = GetParam();
    // Pushed before the reset to identity, so that the reset and the case's transform touch this
    // level alone and the pop gives back the matrix that was there before.
    gfx::pushModelView();
    gfx::setMatricesWindow(100, 100); // identity model-view (the stack stays)
    c.transform();
    const glm::vec2 got = apply(c.in);
    gfx::popModelView();
    EXPECT_NEAR(got.x, c.out.x, 1e-4f) << c.name;
    EXPECT_NEAR(got.y, c.out.y, 1e-4f) << c.name;
}

// Angles past a full turn wrap: 450 degrees acts as 90, which takes (0, 1) to (-1, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformTest,
    ::testing::Values(TransformCase{"translate", [] { gfx::translate(3, -4); }, {1, 1}, {4, -3}},
                      // positive degrees turn +x towards +y: clockwise on a y-down screen
                      TransformCase{"rotate 90", [] { gfx::rotate(90); }, {1, 0}, {0, 1}},
                      TransformCase{"rotate -90", [] { gfx::rotate(-90); }, {1, 0}, {0, -1}},
                      TransformCase{"rotate 180", [] { gfx::rotate(180); }, {2, 1}, {-2, -1}},
                      TransformCase{"rotate 450", [] { gfx::rotate(450); }, {0, 1}, {-1, 0}},
                      TransformCase{"rotate 30", [] { gfx::rotate(30); }, {1, 0}, {0.8660254f, 0.5f}},
                      TransformCase{"scale", [] { gfx::scale(2, 3, 7); }, {1, 1}, {2, 3}},
                      // the operations act in the current space: translate after scale moves scaled units
                      TransformCase{"scale then translate",
                                    [] {
                                        // The call made last reaches the point first: the origin
                                        // moves to (5, 0), then doubles to (10, 0). The other way
                                        // round it would end at (5, 0).
                                        gfx::scale(2, 2);
                                        gfx::translate(5, 0);
                                    },
                                    {0, 0},
                                    {10, 0}},
                      TransformCase{"translate then rotate",
                                    [] {
                                        // (1, 0) is turned to (0, 1) first, then moved to (10, 1).
                                        gfx::translate(10, 0);
                                        gfx::rotate(90);
                                    },
                                    {1, 0},
                                    {10, 1}},
                      TransformCase{"rotate then translate",
                                    [] {
                                        gfx::rotate(90);
                                        gfx::translate(10, 0);
                                    },
                                    {0, 0},
                                    {0, 10}}),
    [](const auto& testInfo) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must
        // differ within the suite: "rotate -90" becomes rotate__90, apart from rotate_90.
        std::string n = testInfo.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(MatrixStack, NestedPushTranslatePopRestoresEachLevel) {
    gfx::setMatricesWindow(100, 100);
    // Depths are compared with the one found here, since the reset leaves the stack's levels in
    // place.
    const int base = gfx::modelViewDepth();
    gfx::pushModelView();
    gfx::translate(10, 0);
    const glm::mat4 level1 = gfx::modelView();
    gfx::pushModelView();
    gfx::translate(0, 20);
    // Turning about the level's own origin leaves that origin at (10, 20), yet changes the rest of
    // the matrix, which the pop has to undo too.
    gfx::rotate(45);
    EXPECT_EQ(gfx::modelViewDepth(), base + 2);
    EXPECT_NEAR(apply({0, 0}).x, 10, 1e-5f);
    EXPECT_NEAR(apply({0, 0}).y, 20, 1e-5f);
    gfx::popModelView();
    // Compared exactly: a pop brings back the saved matrix, with no rounding from undoing the
    // steps.
    EXPECT_EQ(gfx::modelView(), level1);
    gfx::popModelView();
    EXPECT_EQ(gfx::modelView(), glm::mat4(1.0f));
    EXPECT_EQ(gfx::modelViewDepth(), base);
}

#ifdef NDEBUG
TEST(MatrixStack, PopOnAnEmptyStackDoesNothingInRelease) {
    gfx::setMatricesWindow(100, 100);
    while (gfx::modelViewDepth() > 0) gfx::popModelView();
    // Makes the bottom matrix differ from identity, so a pop that reset it would show.
    gfx::translate(5, 6);
    const glm::mat4 before = gfx::modelView();
    gfx::popModelView();
    EXPECT_EQ(gfx::modelView(), before);
    EXPECT_EQ(gfx::modelViewDepth(), 0);
}
#else
TEST(MatrixStackDeathTest, PopOnAnEmptyStackAssertsWithASentence) {
    gfx::setMatricesWindow(100, 100);
    while (gfx::modelViewDepth() > 0) gfx::popModelView();
    // The death runs in a child process, so this process's stack stays as it is.
    EXPECT_DEATH(gfx::popModelView(), "every pop needs an earlier push");
}
#endif

TEST(Projection, WindowProjectionIsTopLeftYDown) {
    // Width and height differ, so swapping them would fail the corner checks.
    gfx::setMatricesWindow(200, 100);
    const glm::mat4 p = gfx::projection();
    const glm::vec4 topLeft = p * glm::vec4(0, 0, 0, 1);
    const glm::vec4 bottomRight = p * glm::vec4(200, 100, 0, 1);
    EXPECT_NEAR(topLeft.x, -1, 1e-6f);
    EXPECT_NEAR(topLeft.y, 1, 1e-6f);
    EXPECT_NEAR(bottomRight.x, 1, 1e-6f);
    EXPECT_NEAR(bottomRight.y, -1, 1e-6f);
    EXPECT_EQ(gfx::modelView(), glm::mat4(1.0f));
}

using MatrixPixelTest = kiln::test::GlTest;

TEST_F(MatrixPixelTest, NestedTranslationsPlaceDiscsOnScreen) {
    Canvas canvas(120, 120);
    gfx::color(1, 1, 1, 1);
    gfx::pushModelView();
    gfx::translate(30, 30);
    gfx::drawSolidCircle({0, 0}, 5); // at (30, 30)
    gfx::pushModelView();
    gfx::translate(60, 0);
    gfx::drawSolidCircle({0, 0}, 5); // at (90, 30)
    gfx::popModelView();
    gfx::drawSolidCircle({0, 60}, 5); // back at the first level: (30, 90)
    gfx::popModelView();
    // The discs may still be batched until this call, and at() needs the pixels it fetches.
    canvas.read();
    EXPECT_EQ(canvas.at(30, 30).a, 255);
    EXPECT_EQ(canvas.at(90, 30).a, 255);
    EXPECT_EQ(canvas.at(30, 90).a, 255);
    // With the inner (60, 0) still in force, the third disc would have landed here: 30 + 60
    // across, 30 + 60 down.
    EXPECT_EQ(canvas.at(90, 90).a, 0) << "the inner translation leaked out of its pop";
}

} // namespace
