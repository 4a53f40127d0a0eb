/*
 * Checks how a button turns touches into events and picks its title. The fixture adds a 100 x 40
 * button to a window and logs, by name, each of four events registered with addTarget. touch()
 * feeds one finger's phases through the window's handleTouches, as a real touch would arrive.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// A 100 x 40 button at (50, 50) in a window; each event it sends is logged by name.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        _window.rootView()->addSubview(_button);
        const std::pair<Button::Event, const char *> events[] = {
            {Button::touchDown, "down"},
            {Button::touchUpInside, "up inside"},
            {Button::touchUpOutside, "up outside"},
            {Button::touchCancel, "cancel"},
        };
        for (const auto &[event, name] : events) {
            _button->addTarget([this, name = std::string(name)](Button &) { _log.push_back(name); },
                               event);
        }
    }

    void touch(std::vector<std::pair<Touch::Phase, Point>> steps) {
        double time = 0;
        for (const auto &[phase, point] : steps) {
            // Every step uses touch id 1, so the steps form a single touch; the time rises by 0.1
            // per step, giving 0.1, 0.2 and so on.
            _window.handleTouches(phase, {{1, point}}, time += 0.1);
        }
    }

    // The window has a null surface, since these tests only route touches and never render.
    Window _window{{320, 240}, 1, nullptr};
    std::shared_ptr<Button> _button = std::make_shared<Button>(Rect{{50, 50}, {100, 40}});
    std::vector<std::string> _log;
};

TEST_F(ButtonTest, TouchesBecomeTheEventsAskedFor) {
    using Phase = Touch::Phase;
    // The button spans x 50 to 150, so 165 is 15 points past its right edge and still counts as
    // inside, while 200 counts as outside.
    const struct {
        const char *what;
        std::vector<std::pair<Phase, Point>> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"a tap", {{Phase::began, {60, 60}}, {Phase::ended, {60, 60}}}, {"down", "up inside"}},
        {"a finger's width outside still counts",
         {{Phase::began, {60, 60}}, {Phase::moved, {165, 60}}, {Phase::ended, {165, 60}}},
         {"down", "up inside"}},
        {"dragged away",
         {{Phase::began, {60, 60}}, {Phase::moved, {200, 60}}, {Phase::ended, {200, 60}}},
         {"down", "up outside"}},
        {"cancelled", {{Phase::began, {60, 60}}, {Phase::cancelled, {60, 60}}}, {"down", "cancel"}},
    };
    // Each case clears the log and must end unhighlighted, so one case cannot leak into the next.
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        _log.clear();
        touch(testCase.steps);
        EXPECT_EQ(_log, testCase.expected);
        EXPECT_FALSE(_button->isHighlighted());
    }
    _log.clear();
    _button->setEnabled(false);
    touch({{Phase::began, {60, 60}}, {Phase::ended, {60, 60}}});
    EXPECT_TRUE(_log.empty());
}

TEST_F(ButtonTest, AStateWithoutItsOwnTitleShowsTheNormalOne) {
    _button->setTitle("Start");
    _button->setTitle("Off", Button::disabled);
    // Only the normal and disabled titles are set, so while highlighted the button falls back to
    // "Start".
    _window.handleTouches(Touch::Phase::began, {{1, {60, 60}}}, 0);
    EXPECT_TRUE(_button->isHighlighted());
    EXPECT_EQ(_button->currentTitle(), "Start");
    _window.handleTouches(Touch::Phase::ended, {{1, {60, 60}}}, 0.1);
    _button->setEnabled(false);
    EXPECT_EQ(_button->currentTitle(), "Off");
}

} // namespace
