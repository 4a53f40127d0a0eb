#include "platform/ui/WindowFit.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace platform::ui;

namespace {

// A window on a display with the room given, which the window system holds at its minimum size
// (a size asked for below it is taken as the minimum), as SDL's windows are held.
class WindowOnADisplay final : public platform::GLSurface {
public:
    WindowOnADisplay(platform::SurfaceSize size, platform::SurfaceSize minimum,
                     platform::SurfaceSize room)
        : _size(size), _minimum(minimum), _room(room) {}

    std::optional<platform::SurfaceSize> roomOnDisplay() override { return _room; }
    void setMinimumSize(int pixelWidth, int pixelHeight) override {
        _minimum = {pixelWidth, pixelHeight};
        _size = {std::max(_size.width, pixelWidth), std::max(_size.height, pixelHeight)};
    }
    platform::Outcome<void> resize(int pixelWidth, int pixelHeight) override {
        _size = {std::max(pixelWidth, _minimum.width), std::max(pixelHeight, _minimum.height)};
        return {};
    }
    int pixelWidth() const override { return _size.width; }
    int pixelHeight() const override { return _size.height; }

    platform::Outcome<void> makeCurrent() override { return notDrawn(); }
    const platform::FramebufferObjectFunctions &framebufferFunctions() const override {
        throw std::logic_error("not drawn");
    }
    bool hasExtension(const std::string &) const override { return false; }
    std::uint32_t sdlWindowId() const override { return 0; }
    void bind() override {}
    platform::Outcome<void> present() override { return notDrawn(); }
    platform::Outcome<platform::RgbaImage> readPixels() override { return notDrawn(); }

private:
    static platform::Failure notDrawn() { return platform::Failure{"not drawn"}; }

    platform::SurfaceSize _size;
    platform::SurfaceSize _minimum;
    platform::SurfaceSize _room;
};

// A window keeps the scale asked for where it fits, else shrinks as a whole to the scale at which
// its tighter side just fits.
TEST(WindowFitTest, AWindowShrinksAsAWholeToFitItsRoom) {
    const struct {
        const char *what;
        Size points;
        double scale;
        platform::SurfaceSize room;
        double expected;
    } cases[] = {
        {"a phone on a large screen", {320, 480}, 1, {1280, 1024}, 1},
        {"a pad under a title bar of 30 pixels", {768, 1024}, 1, {1280, 994}, 994.0 / 1024},
        {"a pad at two pixels a point", {768, 1024}, 2, {1280, 1024}, 1},
        {"a wide window, its width the tighter", {1000, 700}, 1, {800, 600}, 0.8},
        {"exactly the room", {800, 600}, 1, {800, 600}, 1},
        {"a display of unknown size", {768, 1024}, 1, {0, 0}, 1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const double fitted = scaleToFit(testCase.points, testCase.scale, testCase.room);
        EXPECT_DOUBLE_EQ(fitted, testCase.expected);
        EXPECT_LE(testCase.points.width * fitted,
                  testCase.room.width > 0 ? testCase.room.width : 1e9);
        EXPECT_LE(testCase.points.height * fitted,
                  testCase.room.height > 0 ? testCase.room.height : 1e9);
    }
}

// A window opened at the scale asked for, held at the minimum of that scale, takes the size that
// fits its room: its minimum is lowered with its scale, even where the minimum at the scale asked
// for is itself more than the room.
TEST(WindowFitTest, AWindowHeldAtItsMinimumStillShrinksToItsRoom) {
    constexpr Size smallest{320, 320};
    const struct {
        const char *what;
        Size points;
        double scale;
        platform::SurfaceSize room;
        double expectedScale;
        platform::SurfaceSize expectedSize;
    } cases[] = {
        {"2x on a screen 500 high", {320, 480}, 2, {1024, 500}, 500.0 / 480, {334, 500}},
        {"2x on 400 under a title bar of 20", {320, 480}, 2, {1024, 380}, 380.0 / 480, {254, 380}},
        {"3x on 1080 under a title bar of 30", {320, 480}, 3, {1920, 1050}, 2.1875, {700, 1050}},
        {"2x where it fits", {320, 480}, 2, {1920, 1050}, 2, {640, 960}},
        {"2x, asked below the smallest", {200, 200}, 2, {1024, 500}, 500.0 / 320, {500, 500}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const Size opened{std::max(testCase.points.width, smallest.width),
                          std::max(testCase.points.height, smallest.height)};
        WindowOnADisplay window(pixelSizeOf(opened, testCase.scale),
                                pixelSizeOf(smallest, testCase.scale), testCase.room);
        const double fitted = fitOnDisplay(window, testCase.points, smallest, testCase.scale);
        EXPECT_DOUBLE_EQ(fitted, testCase.expectedScale);
        EXPECT_EQ(window.pixelWidth(), testCase.expectedSize.width);
        EXPECT_EQ(window.pixelHeight(), testCase.expectedSize.height);
        EXPECT_LE(window.pixelWidth(), testCase.room.width);
        EXPECT_LE(window.pixelHeight(), testCase.room.height);
    }
}

} // namespace
