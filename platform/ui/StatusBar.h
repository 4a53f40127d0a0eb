// The status-bar strip along the top of the key window: the time in the middle and, while
// asked for, the network activity indicator at the left. Two styles: dark text on a light strip
// (0) and white text on a black strip (1). Hiding and showing fade on the
// window's view animator when animated. While in a window it looks at the clock every
// clockCheckInterval seconds on the main run loop and draws again when the text has changed.
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace platform::ui {

class StatusBar : public View {
public:
    static constexpr double height = 20;
    static constexpr double fadeDuration = 0.25;
    static constexpr Colour lightStrip{0.92f, 0.92f, 0.92f, 1};
    static constexpr Colour darkStrip{0, 0, 0, 1};
    static constexpr double clockCheckInterval = 0.5;

    // time gives the text of the clock at each frame ("12:00").
    explicit StatusBar(std::function<std::string()> time);

    int style() const { return _style; }
    void setStyle(int style) { setDrawn(_style, style); }
    // Hidden, the strip takes no room and no touches; animated, it fades.
    void setStatusBarHidden(bool hidden, bool animated);
    bool isStatusBarHidden() const { return _hidden; }
    bool isNetworkActivityIndicatorVisible() const { return _activity; }
    void setNetworkActivityIndicatorVisible(bool visible) { setDrawn(_activity, visible); }

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

protected:
    void didMoveToWindow() override;

private:
    // Marks the window when the clock's text is not the one drawn last, and comes again while
    // the bar is in a window.
    void checkClock();

    std::function<std::string()> _time;
    std::string _drawnTime;
    bool _checkingClock = false;
    int _style = 0;
    bool _hidden = false;
    bool _activity = false;
};

} // namespace platform::ui
