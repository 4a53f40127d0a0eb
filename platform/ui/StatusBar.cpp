// The status bar: the strip, the clock and the activity indicator, the clock's checks and the
// indicator's turns.
#include "platform/ui/StatusBar.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

// It takes no touches, so they reach whatever lies beneath the strip, and its width follows its
// superview's.
StatusBar::StatusBar(std::function<std::string()> time, std::function<double()> clock)
    : _time(std::move(time)), _clock(std::move(clock)) {
    setUserInteractionEnabled(false);
    setAutoresizingMask(flexibleWidth);
}

void StatusBar::setStatusBarHidden(bool hidden, bool animated) {
    // Only a real change is reported, and only to a window the bar is in.
    if (hidden != _hidden && window() != nullptr) {
        window()->statusBarDidChange(); // the navigation bars below move
    }
    _hidden = hidden;
    ViewAnimator *animator = animated && window() != nullptr ? window()->animator() : nullptr;
    if (animator == nullptr) {
        setAlpha(hidden ? 0 : 1);
        return;
    }
    ViewAnimator::Options options;
    options.duration = fadeDuration;
    animator->animate(options, [&] { setAlpha(hidden ? 0 : 1); });
}

// A bar already checking is not started again, so coming back to a window keeps a single chain of
// checks.
void StatusBar::didMoveToWindow() {
    if (window() != nullptr && !_checkingClock) {
        checkClock();
    }
}

void StatusBar::checkClock() {
    // Out of a window the flag drops and nothing more is scheduled, which ends the chain.
    _checkingClock = window() != nullptr;
    if (!_checkingClock) {
        return;
    }
    // The text is compared with the one drawn last, so an unchanged minute costs no frame.
    if (_time && _time() != _drawnTime) {
        setNeedsDisplay();
    }
    // A weak reference lets the bar be destroyed while a check is pending; the pending call then
    // does nothing.
    const std::weak_ptr<View> self = weak_from_this();
    _checkingClock = RunLoop::callOnMain(clockCheckInterval, [self] {
        if (const std::shared_ptr<View> bar = self.lock()) {
            static_cast<StatusBar &>(*bar).checkClock();
        }
    });
}

void StatusBar::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    // The strip carries its own ground, so that the text keeps its contrast whatever the window
    // shows behind it (the bars below start under the strip, not behind it).
    const bool lightContent = _style == 1;
    // Style 1 gives white text on the black strip; every other value gives dark text on the light
    // strip.
    canvas.fillRect(frameInWindow, lightContent ? darkStrip : lightStrip, alpha);
    const Colour ink = lightContent ? Colour{1, 1, 1, 1} : Colour{0, 0, 0, 1};
    constexpr float textSize = 12;
    _drawnTime = _time ? _time() : std::string();
    const Size extent = canvas.measureText(_drawnTime, textSize, FontWeight::bold);
    const Point centre = frameInWindow.centre();
    canvas.drawText({centre.x - extent.width / 2, centre.y - extent.height / 2}, _drawnTime,
                    textSize, FontWeight::bold, ink, alpha);
    if (_activity) {
        drawActivityIndicator(canvas, frameInWindow, ink, alpha);
        // Each frame that shows the wheel asks for the frame of the next spoke, which keeps it
        // turning while the indicator shows.
        markAtNextSpoke();
    }
}

void StatusBar::drawActivityIndicator(Canvas &canvas, const Rect &frameInWindow, const Colour &ink,
                                      float alpha) const {
    constexpr double spokeWidth = 1.5;
    // The spokes' square ends and their smoothed edges stay within the indicator's side.
    constexpr double outer = indicatorSide / 2 - spokeWidth * 2 / 3;
    // With a 12-point side and 1.5-point spokes, outer is 6 - 1 = 5 and inner 2.5.
    constexpr double inner = outer / 2;
    // The spokes behind the brightest fade with their distance from it, to a faint trace.
    constexpr double faintest = 0.2;
    const Point centre{frameInWindow.left() + indicatorInset + indicatorSide / 2,
                       frameInWindow.centre().y};
    const double turns = _clock ? _clock() / indicatorTurn : 0;
    // Example: at 0.30 seconds, with one turn a second and 12 spokes, turns × 12 = 3.6, so spoke 3
    // is brightest.
    const auto brightest = static_cast<long long>(std::floor(turns * indicatorSpokes));
    for (int spoke = 0; spoke < indicatorSpokes; ++spoke) {
        const double angle = 2 * std::numbers::pi * spoke / indicatorSpokes;
        const Point direction{std::sin(angle), -std::cos(angle)};
        // The double modulo keeps the count non-negative: with spoke 3 brightest, spoke 5 gives (3
        // - 5) % 12 = -2, then 10 steps behind.
        const auto behind = static_cast<int>(
            ((brightest - spoke) % indicatorSpokes + indicatorSpokes) % indicatorSpokes);
        // That spoke's 1 - 10/12 ≈ 0.17 is raised to 0.2; the brightest spoke gets 1 and the one
        // just behind it 11/12.
        const double strength =
            std::max(faintest, 1.0 - static_cast<double>(behind) / indicatorSpokes);
        canvas.drawLine({centre.x + direction.x * inner, centre.y + direction.y * inner},
                        {centre.x + direction.x * outer, centre.y + direction.y * outer},
                        spokeWidth, ink, alpha * static_cast<float>(strength));
    }
}

void StatusBar::markAtNextSpoke() {
    // Only one mark is pending at a time, however many frames are drawn; without a clock the wheel
    // stands still and needs none.
    if (_spokeDue || !_clock) {
        return;
    }
    const double step = indicatorTurn / indicatorSpokes;
    const double now = _clock();
    // Example: the step is 1/12 s; at 0.30 s, floor(3.6) + 1 = 4, so the mark comes at 0.333 s,
    // 0.033 s from now.
    const double next = (std::floor(now / step) + 1) * step;
    const std::weak_ptr<View> self = weak_from_this();
    _spokeDue = RunLoop::callOnMain(next - now, [self] {
        if (const std::shared_ptr<View> bar = self.lock()) {
            auto &status = static_cast<StatusBar &>(*bar);
            status._spokeDue = false;
            // Once the indicator has gone, no frame is asked for and the chain of marks stops.
            if (status._activity) {
                status.setNeedsDisplay();
            }
        }
    });
}

} // namespace platform::ui
