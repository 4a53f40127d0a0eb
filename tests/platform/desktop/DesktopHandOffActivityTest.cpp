// What a user sees of a hand-off to the desktop that answers late: a gate wired to the status bar
// as the program wires the desktop's, its helper a stand-in for xdg-open that answers once the
// test lets it, and the bar drawn headless in a window at set times of the clock that turns its
// activity indicator. The launcher is the test's own, so that it has waited for its helper when
// the test ends.
#include "platform/desktop/HandOffGate.h"

#include "platform/desktop/UrlOpener.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/StatusBar.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/RecordingDesktopPrograms.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using platform::RgbaImage;
using platform::ui::StatusBar;

// The pixels that differ between two frames (beyond the references' tolerance), inside the
// rectangle [left, right) x [top, bottom) and outside it.
struct Differences {
    int inside = 0;
    int outside = 0;
};

Differences differences(const RgbaImage &one, const RgbaImage &other, int left, int top, int right,
                        int bottom) {
    Differences found;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!testsupport::closeTo(one.pixel(x, y), other.pixel(x, y))) {
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                ++(inside ? found.inside : found.outside);
            }
        }
    }
    return found;
}

TEST(DesktopHandOffActivityTest, TheIndicatorTurnsWhileAHandOffRunsAndGoesWithTheAnswer) {
    testsupport::TemporaryFolder folder;
    testsupport::RecordingDesktopPrograms programs{folder.path(), {"xdg-open"}};
    const std::filesystem::path answer = folder.path() / "answer";
    programs.holdUntil(answer);
    // The launcher's completion comes on the run loop, as the program's on its main one.
    platform::RunLoop loop;
    double now = 1000; // the clock that turns the indicator
    const std::unique_ptr<platform::ui::Window> window =
        testsupport::openOffscreenWindow({160, 40});
    ASSERT_TRUE(window);
    window->rootView()->setBackgroundColour(platform::ui::Colour{0.5f, 0.5f, 0.5f, 1});
    auto bar =
        std::make_shared<StatusBar>([] { return std::string("12:00"); }, [&now] { return now; });
    bar->setFrame({{0, 0}, {160, StatusBar::height}});
    window->rootView()->addSubview(bar);
    platform::HandOffGate gate;
    gate.setActivity([&bar](bool running) { bar->setNetworkActivityIndicatorVisible(running); });
    platform::ProcessLauncher launcher{
        [&loop](std::function<void()> block) { loop.post(std::move(block)); }};
    platform::UrlOpener opener{launcher};
    bool answered = false;
    // However the test ends, the helper answers before the launcher waits for it.
    auto letItAnswer = [&] {
        std::ofstream{answer};
        return loop.runUntil([&] { return answered; }, 60);
    };
    struct Finally {
        std::function<void()> run;
        ~Finally() { run(); }
    } finally{[&] {
        if (gate.isRunning()) {
            letItAnswer();
        }
    }};

    const RgbaImage idle = testsupport::drawnFrame(*window);
    auto admitted = gate.admit([&answered](bool) { answered = true; });
    ASSERT_TRUE(admitted);
    opener.open("https://example.org/", std::move(*admitted));
    const RgbaImage running = testsupport::drawnFrame(*window);
    now += StatusBar::indicatorTurn / 4; // a moment: three spokes on
    const RgbaImage aMomentLater = testsupport::drawnFrame(*window);

    const int left = static_cast<int>(StatusBar::indicatorInset);
    const int top = static_cast<int>(StatusBar::height - StatusBar::indicatorSide) / 2;
    const int right = left + static_cast<int>(StatusBar::indicatorSide);
    const int bottom = top + static_cast<int>(StatusBar::indicatorSide);
    const Differences shown = differences(idle, running, left, top, right, bottom);
    EXPECT_GT(shown.inside, 20) << "the indicator shows";
    EXPECT_EQ(shown.outside, 0);
    const Differences turned = differences(running, aMomentLater, left, top, right, bottom);
    EXPECT_GT(turned.inside, 10) << "the indicator has turned";
    EXPECT_EQ(turned.outside, 0) << "and nothing else changed";

    ASSERT_TRUE(letItAnswer()) << "the helper's answer";
    EXPECT_FALSE(bar->isNetworkActivityIndicatorVisible());
    for (int frame = 0; frame < 2; ++frame) {
        now += StatusBar::indicatorTurn / 4;
        EXPECT_FALSE(testsupport::firstDifference(testsupport::drawnFrame(*window), idle))
            << "no indicator once answered, frame " << frame;
    }
}

} // namespace
