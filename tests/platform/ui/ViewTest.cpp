/*
 * Tests how View maps points between coordinate spaces, picks the view under a point, orders and
 * moves subviews, tells a subtree when it joins or leaves a window, and resizes subviews when
 * their superview's size changes. ViewTreeTest builds one fixed tree in SetUp that each of its
 * tests starts from. RecordingView writes its layout and window callbacks to a log the test owns,
 * so the tests can check the order of those calls.
 */
#include "platform/ui/View.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// Returns a shared_ptr because addSubview and insertSubview take shared ownership.
std::shared_ptr<View> makeView(Rect frame) {
    return std::make_shared<View>(frame);
}

// Each override appends one line to the caller's log. _log is a reference, so the vector must
// outlive the view. In the window test it is declared before the views, so it is destroyed after
// them.
class RecordingView : public View {
public:
    RecordingView(Rect frame, std::vector<std::string> &log, std::string name)
        : View(frame), _log(log), _name(std::move(name)) {}

protected:
    void layoutSubviews() override { _log.push_back("layout " + _name); }
    // The window argument is where the view is going: null when it is leaving.
    void willMoveToWindow(Window *window) override {
        _log.push_back("will " + std::string(window ? "join " : "leave ") + _name);
    }
    void didMoveToWindow() override {
        // This runs after the move, so window() already holds the new state and says whether the
        // view joined or left.
        _log.push_back("did " + std::string(this->window() ? "join " : "leave ") + _name);
    }

private:
    std::vector<std::string> &_log;
    std::string _name;
};

// A window of 320 x 480 points with, from back to front:
//   panel    (20, 40) 200 x 300, bounds origin shifted by (10, 10)
//     button (30, 30) 50 x 20 inside panel, i.e. at window (40, 60)
//   cover    (150, 100) 100 x 100, above panel's right part
class ViewTreeTest : public ::testing::Test {
protected:
    // The cover is added after the panel, so it is the frontmost and wins hits where the two
    // overlap.
    void SetUp() override {
        _panel->setBoundsOrigin({10, 10});
        _panel->addSubview(_button);
        _window.rootView()->addSubview(_panel);
        _window.rootView()->addSubview(_cover);
    }

    // Window points go straight to the root view's hitTest, so these tests treat root coordinates
    // as window coordinates.
    View *hitAt(Point windowPoint) { return _window.rootView()->hitTest(windowPoint); }

    Window _window{{320, 480}, 2, nullptr};
    std::shared_ptr<View> _panel = makeView({{20, 40}, {200, 300}});
    std::shared_ptr<View> _button = makeView({{30, 30}, {50, 20}});
    std::shared_ptr<View> _cover = makeView({{150, 100}, {100, 100}});
};

TEST_F(ViewTreeTest, PointsConvertThroughFramesAndBoundsOrigins) {
    // The button at (30, 30) less the panel's bounds origin (10, 10) is (20, 20) in the panel's
    // frame. Adding the panel's origin (20, 40) gives (40, 60).
    EXPECT_EQ(_button->convertPointTo({0, 0}, nullptr), (Point{40, 60}));
    // Button (5, 5) is window (45, 65). Less the cover's origin (150, 100), that is (-105, -35).
    EXPECT_EQ(_button->convertPointTo({5, 5}, _cover.get()), (Point{-105, -35}));
    EXPECT_EQ(_button->convertPointFrom({45, 65}, nullptr), (Point{5, 5}));
    // Button (0, 0) is window (40, 60). In the cover's space that is (40 - 150, 60 - 100).
    EXPECT_EQ(_cover->convertPointFrom({0, 0}, _button.get()), (Point{-110, -40}));
    EXPECT_EQ(_button->frameInWindow(), (Rect{{40, 60}, {50, 20}}));
    EXPECT_EQ(_panel->frameInWindow(), (Rect{{20, 40}, {200, 300}}));
}

// The button covers window x 40 up to but not including 90, and the cover covers 150..250 by
// 100..200. Each case names the view expected to take the point.
TEST_F(ViewTreeTest, HitTestingFindsTheFrontmostTakingView) {
    struct Case {
        const char *what;
        Point point;
        std::function<void()> change;
        View *expected;
    };
    const std::vector<Case> table = {
        {"inside the button", {41, 61}, [] {}, _button.get()},
        {"the right edge lies outside", {90, 61}, [] {}, _panel.get()},
        {"the cover is above the panel", {160, 110}, [] {}, _cover.get()},
        {"outside every subview", {300, 10}, [] {}, _window.rootView().get()},
        {"a hidden cover is skipped", {160, 110}, [&] { _cover->setHidden(true); }, _panel.get()},
        {"a nearly transparent cover is skipped",
         {160, 110},
         [&] { _cover->setAlpha(0.005f); },
         _panel.get()},
        {"a cover without interaction is skipped",
         {160, 110},
         [&] { _cover->setUserInteractionEnabled(false); },
         _panel.get()},
        {"a hidden panel hides its button",
         {41, 61},
         [&] { _panel->setHidden(true); },
         _window.rootView().get()},
        {"a subview outside its superview is not hit",
         {41, 61},
         [&] {
             // The button moves to panel x 250, past the panel's width of 200.
             _button->setFrame({{250, 0}, {50, 20}});
         },
         _panel.get()},
    };
    // The cases share one fixture, so each change is undone before the next case runs.
    for (const Case &testCase : table) {
        SCOPED_TRACE(testCase.what);
        _cover->setHidden(false);
        _cover->setAlpha(1);
        _cover->setUserInteractionEnabled(true);
        _panel->setHidden(false);
        _button->setFrame({{30, 30}, {50, 20}});
        testCase.change();
        EXPECT_EQ(hitAt(testCase.point), testCase.expected);
    }
}

TEST_F(ViewTreeTest, InsertingPlacesRelativeToSiblingsAndMovesBetweenSuperviews) {
    // Spells the root's subviews from back to front, one letter per view, with '?' for any view
    // not in the fixture.
    auto names = [&] {
        std::string order;
        for (const auto &view : _window.rootView()->subviews()) {
            order += view == _panel ? 'P' : view == _cover ? 'C' : view == _button ? 'B' : '?';
        }
        return order;
    };
    EXPECT_EQ(names(), "PC");
    // The button is taken out of the panel as it is inserted into the root.
    _window.rootView()->insertSubviewBelow(_button, *_panel);
    EXPECT_EQ(names(), "BPC");
    EXPECT_TRUE(_panel->subviews().empty());
    EXPECT_EQ(_button->superview(), _window.rootView().get());
    _window.rootView()->insertSubviewAbove(_button, *_cover);
    EXPECT_EQ(names(), "PCB");
    _window.rootView()->insertSubviewAbove(_panel, *_cover);
    EXPECT_EQ(names(), "CPB");
    // An index past the end places the view frontmost.
    _window.rootView()->insertSubview(_cover, 99);
    EXPECT_EQ(names(), "PBC");
    _cover->removeFromSuperview();
    EXPECT_EQ(names(), "PB");
    EXPECT_EQ(_cover->window(), nullptr);
}

// Every "will" call reaches the whole subtree, parent first, before any "did" call.
TEST(ViewWindowTest, JoiningAndLeavingAWindowIsAnnouncedToTheWholeSubtree) {
    std::vector<std::string> log;
    auto parent = std::make_shared<RecordingView>(Rect{}, log, "parent");
    parent->addSubview(std::make_shared<RecordingView>(Rect{}, log, "child"));
    {
        Window window({100, 100}, 1, nullptr);
        window.rootView()->addSubview(parent);
        EXPECT_EQ(parent->window(), &window);
        EXPECT_EQ(log, (std::vector<std::string>{"will join parent", "will join child",
                                                 "did join parent", "did join child"}));
        log.clear();
    }
    // The window went away with the views still alive.
    EXPECT_EQ(log, (std::vector<std::string>{"will leave parent", "will leave child",
                                             "did leave parent", "did leave child"}));
    EXPECT_EQ(parent->window(), nullptr);
}

// Layout runs once per size change, however many changes came before the frame, and a
// superview lays out before its subviews.
TEST(ViewLayoutTest, ASizeChangeAsksForOneLayoutTopDown) {
    std::vector<std::string> log;
    auto parent = std::make_shared<RecordingView>(Rect{{0, 0}, {100, 100}}, log, "parent");
    auto child = std::make_shared<RecordingView>(Rect{{0, 0}, {100, 100}}, log, "child");
    child->setAutoresizingMask(flexibleWidth | flexibleHeight);
    parent->addSubview(child);
    // Adding the child leaves a layout pending. This call runs it so that the log starts empty.
    parent->layoutIfNeeded();
    log.clear();

    parent->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
    // Moving the view without changing its size asks for no layout.
    parent->setFrame({{5, 5}, {100, 100}}); // moved, same size
    parent->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
    // Two size changes before the next layoutIfNeeded still bring one layout per view.
    parent->setFrame({{0, 0}, {200, 150}});
    parent->setFrame({{0, 0}, {300, 150}});
    parent->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"layout parent", "layout child"}));
    EXPECT_EQ(child->frame().size, (Size{300, 150}));
}

// Only the flexible parts take up the change, in proportion to their lengths. For example, width
// and both margins (20 + 60 + 20) gain 100: the left margin becomes 40 and the width 120. Height
// and bottom margin (60 + 20) lose 50: the height becomes 60 - 50 × 60/80 = 22.5.
TEST(ViewLayoutTest, AutoresizingSharesTheChangeAmongTheFlexibleParts) {
    // The subview sits at x 20, width 60 in a superview 100 wide (right margin 20), and the
    // same vertically; the superview grows to 200 x 50.
    const struct {
        const char *what;
        unsigned mask;
        Rect expected;
    } cases[] = {
        {"nothing flexible", autoresizingNone, {{20, 20}, {60, 60}}},
        {"width", flexibleWidth, {{20, 20}, {160, 60}}},
        {"left margin", flexibleLeftMargin, {{120, 20}, {60, 60}}},
        {"right margin only: stays", flexibleRightMargin, {{20, 20}, {60, 60}}},
        {"both margins: stays centred",
         flexibleLeftMargin | flexibleRightMargin,
         {{70, 20}, {60, 60}}},
        {"width and margins in proportion 20:60:20",
         flexibleLeftMargin | flexibleWidth | flexibleRightMargin,
         {{40, 20}, {120, 60}}},
        {"width and height", flexibleWidth | flexibleHeight, {{20, 20}, {160, 10}}},
        {"top margin shrinks", flexibleTopMargin, {{20, -30}, {60, 60}}},
        {"height and bottom margin 60:20",
         flexibleHeight | flexibleBottomMargin,
         {{20, 20}, {60, 22.5}}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        auto superview = makeView({{0, 0}, {100, 100}});
        auto subview = makeView({{20, 20}, {60, 60}});
        subview->setAutoresizingMask(testCase.mask);
        superview->addSubview(subview);
        // The subview's frame is read right after setFrame with no layoutIfNeeded, so autoresizing
        // happens inside setFrame.
        superview->setFrame({{0, 0}, {200, 50}});
        EXPECT_EQ(subview->frame(), testCase.expected);
    }
}

TEST(ViewLayoutTest, ZeroLengthFlexiblePartsShareTheChangeEqually) {
    auto superview = makeView({{0, 0}, {100, 100}});
    auto line = makeView({{0, 0}, {0, 100}}); // no width, no left margin
    line->setAutoresizingMask(flexibleLeftMargin | flexibleWidth);
    superview->addSubview(line);
    superview->setFrame({{0, 0}, {200, 100}});
    // Left margin 0 and width 0 of 100 flexible: total 0, so 50 each.
    EXPECT_EQ(line->frame(), (Rect{{50, 0}, {50, 100}}));
}

TEST(ViewLayoutTest, SubviewsKeepTheirFramesWhenTheSuperviewDoesNotAutoresize) {
    auto superview = makeView({{0, 0}, {100, 100}});
    auto subview = makeView({{0, 0}, {100, 100}});
    subview->setAutoresizingMask(flexibleWidth);
    // With this off, the flexible width of the subview is ignored.
    superview->setAutoresizesSubviews(false);
    superview->addSubview(subview);
    superview->setFrame({{0, 0}, {50, 50}});
    EXPECT_EQ(subview->frame().size, (Size{100, 100}));
}

// The panel turned a quarter clockwise about its centre (120, 190): its top-left corner
// (20, 40) shows at (270, 90), and the button, at panel point (30, 30) with the bounds shifted
// by (10, 10), i.e. 20 right and 20 down of the corner, shows 20 left and 20 down of it.
TEST_F(ViewTreeTest, ATurnedViewConvertsAndHitsWhereItShows) {
    // The cover is removed, since it would take the point (240, 150) before the turned button.
    _cover->removeFromSuperview();
    _panel->setTransform(Transform::rotation(std::numbers::pi / 2));
    // Panel point (10, 10) is its top-left corner, because its bounds origin is (10, 10).
    EXPECT_EQ(_panel->convertPointTo({10, 10}, nullptr), (Point{270, 90}));
    EXPECT_EQ(_button->convertPointTo({0, 0}, nullptr), (Point{250, 110}));
    EXPECT_EQ(_button->convertPointFrom({250, 110}, nullptr), (Point{0, 0}));
    // The button's 50 x 20 turns into 20 x 50 to the lower left of its corner.
    EXPECT_EQ(_button->frameInWindow(), (Rect{{230, 110}, {20, 50}}));
    // (240, 150) lies in the turned button's window rect 230..250 by 110..160.
    EXPECT_EQ(hitAt({240, 150}), _button.get());
    EXPECT_EQ(hitAt({41, 61}), _window.rootView().get()); // where the button was
    // A translation after the turn moves what shows and what is hit alike.
    _panel->setTransform(
        Transform::rotation(std::numbers::pi / 2).then(Transform::translation(-5, 0)));
    EXPECT_EQ(hitAt({236, 150}), _button.get());
    // The shift by -5 moves the button to x 225..245. The point 247, inside the button before the
    // shift, now lands only on the panel.
    EXPECT_EQ(hitAt({247, 150}), _panel.get());
}

} // namespace
