/*
 * Tests a button handler's starting state and its hit test. contains(x, y) accepts points in the
 * rectangle that starts at (x, y) and spans width by height, with the edges counted as inside. A
 * new handler is enabled and not pressed, and its zero-size area holds only the origin.
 */
#include "vorlund/framework/opengl/MButtonHandler.h"

#include <gtest/gtest.h>

using vorlund::opengl::MButtonHandler;

namespace {

// With x, y, width and height all at zero, only the point (0, 0) counts as inside.
TEST(MButtonHandlerTest, ANewHandlerIsEnabledNotPressedAndHoldsOnlyTheOrigin) {
    const MButtonHandler handler;
    EXPECT_TRUE(handler.enabled);
    EXPECT_FALSE(handler.pressed);
    EXPECT_TRUE(handler.contains(0.0f, 0.0f));
    EXPECT_FALSE(handler.contains(0.001f, 0.0f));
}

// One probe: a point and whether contains must accept it.
struct Point {
    float x;
    float y;
    bool inside;
};

// The area (10, 20, 30, 40) spans x 10 to 40 and y 20 to 60, edges included.
TEST(MButtonHandlerTest, TheHotAreaIncludesItsEdges) {
    MButtonHandler handler;
    handler.x = 10.0f;
    handler.y = 20.0f;
    handler.width = 30.0f;
    handler.height = 40.0f;
    const Point points[] = {
        {10.0f, 20.0f, true},  {40.0f, 60.0f, true},  {25.0f, 40.0f, true},
        {40.5f, 60.0f, false}, {40.0f, 60.5f, false}, {9.5f, 20.0f, false},
        {10.0f, 19.5f, false}, {10.0f, 60.0f, true},  {40.0f, 20.0f, true},
    };
    for (const Point &point : points) {
        // The stream text names the failing point.
        EXPECT_EQ(handler.contains(point.x, point.y), point.inside)
            << "(" << point.x << ", " << point.y << ")";
    }
}

} // namespace
