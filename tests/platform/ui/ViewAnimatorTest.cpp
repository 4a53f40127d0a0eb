#include "platform/ui/ViewAnimator.h"

#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

// A view and an animator on a clock the test sets.
class ViewAnimatorTest : public ::testing::Test {
protected:
    void at(double time) {
        _now = time;
        _animator.step();
    }

    double _now = 10;
    ViewAnimator _animator{[this] { return _now; }};
    std::shared_ptr<View> _view = std::make_shared<View>(Rect{{0, 0}, {100, 50}});
};

// Alpha from 1 to 0 over 0.4 s: the target reads at once; what shows goes along the curve.
// The eased curve is symmetric (half way at half time), slower than linear in its first half
// and faster in its second.
TEST_F(ViewAnimatorTest, AlphaFollowsTheCurveAndTheTargetReadsAtOnce) {
    const struct {
        ViewAnimator::Curve curve;
        double atQuarter, atHalf, atThreeQuarters;
    } cases[] = {
        {ViewAnimator::Curve::linear, 0.75, 0.5, 0.25},
        {ViewAnimator::Curve::easeInOut, 0.75 + 0.1, 0.5, 0.25 - 0.1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.curve));
        _view->setAlpha(1);
        int stops = 0;
        bool finished = false;
        _animator.animate({0.4, testCase.curve, false,
                           [&](bool done) {
                               ++stops;
                               finished = done;
                           }},
                          [&] { _view->setAlpha(0); });
        EXPECT_EQ(_view->alpha(), 0);
        EXPECT_FLOAT_EQ(_view->presentedAlpha(), 1);
        const double start = _now;
        at(start + 0.1);
        if (testCase.curve == ViewAnimator::Curve::linear) {
            EXPECT_NEAR(_view->presentedAlpha(), testCase.atQuarter, 1e-6);
        } else {
            EXPECT_GT(_view->presentedAlpha(), testCase.atQuarter);
        }
        at(start + 0.2);
        EXPECT_NEAR(_view->presentedAlpha(), testCase.atHalf, 1e-6);
        at(start + 0.3);
        if (testCase.curve == ViewAnimator::Curve::linear) {
            EXPECT_NEAR(_view->presentedAlpha(), testCase.atThreeQuarters, 1e-6);
        } else {
            EXPECT_LT(_view->presentedAlpha(), testCase.atThreeQuarters);
        }
        EXPECT_EQ(stops, 0);
        at(start + 0.4);
        EXPECT_EQ(_view->presentedAlpha(), 0);
        at(start + 0.5);
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(_animator.isAnimating());
    }
}

// The eased curves against the cubic Béziers they stand for, sampled at the parameter t
// (x(t), y(t) worked out by hand): ease-in-out through (0.42, 0) and (0.58, 1), ease-out
// through (0, 0) and (0.58, 1). Ease-out leaves faster than linear and never falls behind it.
TEST(ViewAnimatorCurveTest, EasedCurvesFollowTheirBeziers) {
    const struct {
        ViewAnimator::Curve curve;
        double progress, way;
    } cases[] = {
        // t = 0.5: x = 0.375·0.42 + 0.375·0.58 + 0.125, y = 0.5
        {ViewAnimator::Curve::easeInOut, 0.5, 0.5},
        // t = 0.25: x = 0.421875·0.42 + 0.140625·0.58 + 0.015625, y = 0.15625
        {ViewAnimator::Curve::easeInOut, 0.2743750, 0.15625},
        // t = 0.5: x = 0.375·0.58 + 0.125, y = 0.5
        {ViewAnimator::Curve::easeOut, 0.3425, 0.5},
        // t = 0.25: x = 0.140625·0.58 + 0.015625, y = 0.15625
        {ViewAnimator::Curve::easeOut, 0.0971875, 0.15625},
        // t = 0.75: x = 0.421875·0.58 + 0.421875, y = 0.84375
        {ViewAnimator::Curve::easeOut, 0.66656250, 0.84375},
        {ViewAnimator::Curve::easeOut, 0, 0},
        {ViewAnimator::Curve::easeOut, 1, 1},
        {ViewAnimator::Curve::linear, 0.3, 0.3},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(ViewAnimator::ease(c.curve, c.progress), c.way, 1e-6)
            << static_cast<int>(c.curve) << " at " << c.progress;
    }
    for (double progress = 0.05; progress < 1; progress += 0.05) {
        EXPECT_GE(ViewAnimator::ease(ViewAnimator::Curve::easeOut, progress), progress);
    }
}

// A delayed animation shows the value before until its delay has passed, then moves over its
// whole duration; the target reads at once and the did-stop handler runs at the arrival.
TEST_F(ViewAnimatorTest, ADelayHoldsTheOldValueThenTheWholeDurationFollows) {
    const double start = _now;
    bool stopped = false;
    ViewAnimator::Options options;
    options.duration = 1;
    options.curve = ViewAnimator::Curve::linear;
    options.delay = 0.5;
    options.didStop = [&](bool finished) { stopped = finished; };
    _animator.animate(options, [&] { _view->setFrame({{0, -200}, {100, 50}}); });
    EXPECT_EQ(_view->frame().origin.y, -200);
    for (const double later : {0.0, 0.25, 0.5}) {
        at(start + later);
        EXPECT_EQ(_view->presentedFrame().origin.y, 0) << later << " s: still waiting";
    }
    at(start + 1);
    EXPECT_NEAR(_view->presentedFrame().origin.y, -100, 1e-9) << "half way";
    EXPECT_FALSE(stopped);
    at(start + 1.5);
    EXPECT_EQ(_view->presentedFrame().origin.y, -200);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(_animator.isAnimating());
}

TEST_F(ViewAnimatorTest, TheFrameMovesBetweenTheOldAndTheTarget) {
    _animator.animate({1, ViewAnimator::Curve::linear, false, {}}, [&] {
        _view->setFrame({{100, 200}, {300, 50}});
    });
    EXPECT_EQ(_view->frame(), (Rect{{100, 200}, {300, 50}}));
    at(10.5);
    EXPECT_EQ(_view->presentedFrame(), (Rect{{50, 100}, {200, 50}}));
    at(11);
    EXPECT_EQ(_view->presentedFrame(), _view->frame());
}

// A second animation of the same property takes it over: from what shows when it begins from
// the current state, else from the value before; the first stops unfinished, each once.
TEST_F(ViewAnimatorTest, ASecondAnimationTakesThePropertyOver) {
    for (bool fromCurrent : {true, false}) {
        SCOPED_TRACE(fromCurrent);
        _view->setAlpha(1);
        std::vector<bool> stops;
        auto record = [&](bool finished) { stops.push_back(finished); };
        _animator.animate({1, ViewAnimator::Curve::linear, false, record},
                          [&] { _view->setAlpha(0); });
        at(_now + 0.5);
        _animator.animate({1, ViewAnimator::Curve::linear, fromCurrent, record},
                          [&] { _view->setAlpha(1); });
        EXPECT_EQ(stops, (std::vector<bool>{false}));
        EXPECT_FLOAT_EQ(_view->presentedAlpha(), fromCurrent ? 0.5f : 0.0f);
        at(_now + 0.5);
        EXPECT_FLOAT_EQ(_view->presentedAlpha(), fromCurrent ? 0.75f : 0.5f);
        at(_now + 0.5);
        EXPECT_EQ(stops, (std::vector<bool>{false, true}));
    }
}

TEST_F(ViewAnimatorTest, NothingToAnimateStopsAtOnceAndAGoneViewEndsItsTrack) {
    int stops = 0;
    _animator.animate({1, ViewAnimator::Curve::linear, false, [&](bool) { ++stops; }}, [] {});
    EXPECT_EQ(stops, 1);
    _animator.animate({1, ViewAnimator::Curve::linear, false, [&](bool) { ++stops; }},
                      [&] { _view->setAlpha(0.5f); });
    _view.reset();
    at(_now + 0.1);
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(_animator.isAnimating());
}

} // namespace
