// The status bar: the strip, the clock and the activity indicator, and the clock's checks.
#include "platform/ui/StatusBar.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

namespace platform::ui {

StatusBar::StatusBar(std::function<std::string()> time) : _time(std::move(time)) {
    setUserInteractionEnabled(false);
    setAutoresizingMask(flexibleWidth);
}

void StatusBar::setStatusBarHidden(bool hidden, bool animated) {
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

void StatusBar::didMoveToWindow() {
    if (window() != nullptr && !_checkingClock) {
        checkClock();
    }
}

void StatusBar::checkClock() {
    _checkingClock = window() != nullptr;
    if (!_checkingClock) {
        return;
    }
    if (_time && _time() != _drawnTime) {
        setNeedsDisplay();
    }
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
    canvas.fillRect(frameInWindow, lightContent ? darkStrip : lightStrip, alpha);
    const Colour ink = lightContent ? Colour{1, 1, 1, 1} : Colour{0, 0, 0, 1};
    constexpr float textSize = 12;
    _drawnTime = _time ? _time() : std::string();
    const Size extent = canvas.measureText(_drawnTime, textSize, FontWeight::bold);
    const Point centre = frameInWindow.centre();
    canvas.drawText({centre.x - extent.width / 2, centre.y - extent.height / 2}, _drawnTime,
                    textSize, FontWeight::bold, ink, alpha);
    if (_activity) {
        // The indicator: a small square of the text's colour at the left end.
        constexpr double side = 8;
        canvas.fillRect({{frameInWindow.left() + 6, centre.y - side / 2}, {side, side}}, ink,
                        alpha);
    }
}

} // namespace platform::ui
