// A finger's pick: the cell under the tap as a click takes it, else the
// nearest edge within the reach, and the reach in world units.
#include <optional>

#include <gtest/gtest.h>

#include "app/TouchPick.h"

namespace {

// Two cells: a small one at the origin and a big one to its right.
struct TwoCells {
    Colony colony;
    Cell* small;
    Cell* big;
    TwoCells() {
        colony.addCell({0.0f, 0.0f});
        colony.addCell({100.0f, 0.0f});
        small = colony.cells[0];
        big = colony.cells[1];
        small->radius = 10.0f;
        big->radius = 40.0f;
    }
};

TEST(TouchPick, TakesTheCellUnderTheTapAsAClickWould) {
    TwoCells c;
    // Overlapping bodies: the click's rule (the nearer centre) decides.
    c.big->position = {25.0f, 0.0f};
    for (const glm::vec2 at : {glm::vec2(2.0f, 0.0f), glm::vec2(8.0f, 0.0f), glm::vec2(20.0f, 0.0f)}) {
        SCOPED_TRACE(at.x);
        ASSERT_NE(c.colony.pick(at), nullptr);
        EXPECT_EQ(app::pickForTouch(c.colony, at, 24.0f), c.colony.pick(at));
    }
}

TEST(TouchPick, OutsideEveryCellTakesTheNearestEdgeWithinReach) {
    enum Which { None, Small, Big };
    struct Case {
        float x, reach;
        Which want;
    } cases[] = {
        {30.0f, 24.0f, Small}, // 20 beyond the small cell, 30 before the big one
        {45.0f, 24.0f, Big},   // the nearer edge, though the small cell's centre is nearer
        {35.0f, 24.0f, None},  // 25 from both: beyond the reach
        {35.0f, 25.0f, Small}, // 25 from both, at the reach: the earlier in the list
        {34.0f, 24.0f, Small}, // exactly at the reach
        {-40.0f, 24.0f, None}, // 30 beyond the small cell on the far side
        {12.0f, 0.0f, None},   // no reach: only what is under the tap
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "x " << k.x << " reach " << k.reach);
        TwoCells c;
        Cell* picked = app::pickForTouch(c.colony, {k.x, 0.0f}, k.reach);
        EXPECT_EQ(picked, k.want == Small ? c.small : k.want == Big ? c.big : nullptr);
    }
}

TEST(TouchPick, AnEmptyColonyGivesNothing) {
    Colony colony;
    EXPECT_EQ(app::pickForTouch(colony, {0.0f, 0.0f}, 1000.0f), nullptr);
}

TEST(TouchPick, TheReachIsTwentyFourInterfaceUnitsInWorldUnits) {
    struct Case {
        float letterbox, content, want;
    } cases[] = {
        {1.0f, 1.0f, 24.0f}, // a 1280 by 720 window on the desktop
        {0.5f, 1.0f, 48.0f}, // a window of half the size: each unit is half a pixel
        {1.0f, 2.0f, 48.0f}, // a page at two device pixels per CSS pixel
        {3.0f, 3.0f, 24.0f}, // a phone's full screen at three
        {0.0f, 1.0f, 0.0f},  // minimised: nothing on screen to reach
        {1.0f, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.letterbox << " " << k.content);
        EXPECT_FLOAT_EQ(app::touchReach(k.letterbox, k.content), k.want);
    }
}

} // namespace
