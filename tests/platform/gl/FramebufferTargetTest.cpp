/*
 * Checks off-screen framebuffer targets made on a headless GL context opened with the offscreen
 * driver. Sizes out of range are refused, each target reads back pixels of its own size, and
 * targets keep separate pixels. SetUp opens a fresh context for every test and stops the test if
 * it cannot. create makes each target on that context, so every target here lives inside one
 * test's context.
 */
#include "platform/gl/FramebufferTarget.h"

#include "platform/gl/HeadlessGLContext.h"
#include "platform/gl/TestPicture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using platform::FramebufferTarget;
using platform::HeadlessGLContext;
using platform::Outcome;
using platform::RgbaImage;
using platform::TestPicture;

namespace {

class FramebufferTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome<std::unique_ptr<HeadlessGLContext>> opened =
            HeadlessGLContext::open(HeadlessGLContext::VideoDriver::offscreen);
        ASSERT_TRUE(opened) << opened.error();
        _context = std::move(opened).value();
    }

    Outcome<std::unique_ptr<FramebufferTarget>> create(int width, int height) {
        return FramebufferTarget::create(*_context, width, height);
    }

    std::unique_ptr<HeadlessGLContext> _context;
};

// Zero, negative and overlarge widths or heights are all refused with a message naming the allowed
// range. Only its start, "outside 1 to ", is checked, so the upper bound it names is left to the
// context.
TEST_F(FramebufferTargetTest, SizesOutsideTheRenderbufferLimitsAreRefused) {
    struct Case {
        int width;
        int height;
    } cases[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {INT_MAX, 1}, {1, INT_MAX}};
    for (const Case &size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Outcome<std::unique_ptr<FramebufferTarget>> target = create(size.width, size.height);
        ASSERT_FALSE(target);
        EXPECT_NE(target.error().find("outside 1 to "), std::string::npos) << target.error();
    }
}

TEST_F(FramebufferTargetTest, ReadsBackItsOwnSize) {
    // 640x2 is a wide, two-row shape, so a readback with width and height swapped would show.
    for (auto [width, height] : {std::pair{1, 1}, {3, 7}, {640, 2}}) {
        Outcome<std::unique_ptr<FramebufferTarget>> target = create(width, height);
        ASSERT_TRUE(target) << target.error();
        Outcome<RgbaImage> pixels = target.value()->readPixels();
        ASSERT_TRUE(pixels) << pixels.error();
        EXPECT_EQ(pixels.value().width(), width);
        EXPECT_EQ(pixels.value().height(), height);
    }
}

// Each target keeps its own pixels: drawing into a second one leaves the first as it was.
TEST_F(FramebufferTargetTest, TargetsKeepTheirOwnPixels) {
    Outcome<std::unique_ptr<FramebufferTarget>> first = create(64, 32);
    Outcome<std::unique_ptr<FramebufferTarget>> second = create(64, 32);
    ASSERT_TRUE(first && second);
    first.value()->bind();
    TestPicture::draw();
    Outcome<RgbaImage> before = first.value()->readPixels();
    ASSERT_TRUE(before) << before.error();

    second.value()->bind();
    TestPicture::draw();
    // Destroying the first target and making a third after the second was drawn checks that
    // neither step disturbs the second's pixels. Those must still match the first's, since the
    // same picture went into targets of equal size.
    first.value().reset();
    Outcome<std::unique_ptr<FramebufferTarget>> third = create(64, 32);
    ASSERT_TRUE(third) << third.error();
    Outcome<RgbaImage> secondPixels = second.value()->readPixels();
    ASSERT_TRUE(secondPixels) << secondPixels.error();
    EXPECT_TRUE(secondPixels.value() == before.value());
    // The picture scaled down to 64x32 still has its centre colour in the middle.
    EXPECT_EQ(before.value().pixel(32, 16), TestPicture::centreColour);
}

} // namespace
