/*
 * Tests that a display link attached to a window fires once per rendered frame, or once every
 * interval frames, and passes the frame's timestamp. It also checks that pausing or invalidating a
 * link stops it, even when a callback in the same frame removes another link. Layout runs before
 * the links and again after them. Without a paced surface, a run loop started at a rate drives the
 * frames.
 */
#include "platform/ui/DisplayLink.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform::ui;

namespace {

class DisplayLinkTest : public ::testing::Test {
protected:
    // Time carries over between calls in steps of 1/60 s, so each timestamp counts the frames
    // rendered since the fixture started: after step(3) the last is 3/60.
    void step(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            _window.renderFrame(_time += 1.0 / 60);
        }
    }

    Window _window{{100, 100}, 1, nullptr};
    double _time = 0;
};

TEST_F(DisplayLinkTest, FiresEveryIntervalFramesWhileRunning) {
    std::vector<double> fired;
    DisplayLink link(_window, [&](DisplayLink &self) { fired.push_back(self.timestamp()); });
    step(3);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(fired.back(), 3.0 / 60);

    link.setFrameInterval(2);
    step(5);
    EXPECT_EQ(fired.size(), 5u); // frames 5 and 7 of this run of 5

    link.setPaused(true);
    // The only link is paused, so the window has none running and the next four frames fire
    // nothing.
    EXPECT_FALSE(_window.hasRunningDisplayLink());
    step(4);
    EXPECT_EQ(fired.size(), 5u);
    link.setPaused(false);
    link.setFrameInterval(0); // counts as 1
    step(1);
    EXPECT_EQ(fired.size(), 6u);
}

TEST_F(DisplayLinkTest, AnInvalidatedLinkNeverFiresAgainEvenFromItsOwnCallback) {
    int firstCount = 0;
    int secondCount = 0;
    std::unique_ptr<DisplayLink> second;
    DisplayLink first(_window, [&](DisplayLink &self) {
        ++firstCount;
        self.invalidate();
        second.reset(); // a link destroyed by another one's callback in the same frame
    });
    // This link is made after first, so first's callback runs earlier in the frame and destroys it
    // before it can fire.
    second = std::make_unique<DisplayLink>(_window, [&](DisplayLink &) { ++secondCount; });
    step(3);
    EXPECT_EQ(firstCount, 1);
    EXPECT_EQ(secondCount, 0);
    EXPECT_FALSE(first.isValid());
}

// Layout happens before the links fire, so a view drawing in its link has its new size, and
// again after them for what they changed.
TEST_F(DisplayLinkTest, FramesLayOutAroundTheLinks) {
    std::vector<std::string> log;
    class LoggingView : public View {
    public:
        explicit LoggingView(std::vector<std::string> &log) : _log(log) {}
        void layoutSubviews() override { _log.push_back("layout"); }

    private:
        std::vector<std::string> &_log;
    };
    auto view = std::make_shared<LoggingView>(log);
    _window.rootView()->addSubview(view);
    DisplayLink link(_window, [&](DisplayLink &) {
        log.push_back("link");
        // The first call finds two entries in the log, so only that call resizes the view.
        if (log.size() < 3) {
            view->setFrame({{0, 0}, {50, 50}});
        }
    });
    step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"layout", "link", "layout", "link"}));
}

TEST(DisplayLinkRunLoopTest, AWindowWithoutPacedSurfaceDrawsAtTheRunLoopsRate) {
    double time = 0;
    platform::RunLoop loop([&] { return time; });
    Window window({100, 100}, 1, nullptr);
    int frames = 0;
    DisplayLink link(window, [&](DisplayLink &) { ++frames; });
    window.startFrames(loop, 50);
    for (int turn = 1; turn <= 10; ++turn) {
        // Ten turns cover 100 ms and a frame is due every 20 ms, so five frames fire.
        time = turn * 0.01; // 100 turns a second against 50 frames a second
        loop.runOnce();
    }
    EXPECT_EQ(frames, 5);
    window.stopFrames();
    // A full second after stopFrames, another turn draws nothing more.
    time = 1;
    loop.runOnce();
    EXPECT_EQ(frames, 5);
}

} // namespace
