// The status-bar strip along the top of the key window: the time in the middle and, while
// asked for, the network activity indicator at the left: a small wheel of spokes in the text's
// colour that turns a spoke at a time on the clock it is given (the framework's, so that frames
// drawn at set times show it alike). Two styles: dark text on a light strip (0) and white text on
// a black strip (1). Hiding and showing fade on the window's view animator when animated. While
// in a window it looks at the clock every clockCheckInterval seconds on the main run loop and
// draws again when the text has changed; while the indicator shows, it marks its window for the
// frame that shows the wheel's next spoke, and for no frame once the indicator has gone.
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
    // The activity indicator: a wheel this wide, this far from the bar's left end, centred on
    // the bar's height, whose brightest spoke goes round once a turn (seconds), clockwise.
    static constexpr double indicatorSide = 12;
    static constexpr double indicatorInset = 5;
    static constexpr int indicatorSpokes = 12;
    static constexpr double indicatorTurn = 1;

    // time gives the text of the clock at each frame ("12:00"); clock the seconds that turn the
    // activity indicator (none: it stands still).
    explicit StatusBar(std::function<std::string()> time, std::function<double()> clock = nullptr);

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
    // The wheel with its brightest spoke where the clock has it now.
    void drawActivityIndicator(Canvas &canvas, const Rect &frameInWindow, const Colour &ink,
                               float alpha) const;
    // Marks the window when the clock reaches the wheel's next spoke, if the indicator still
    // shows then.
    void markAtNextSpoke();

    std::function<std::string()> _time;
    std::function<double()> _clock;
    std::string _drawnTime;
    bool _checkingClock = false;
    bool _spokeDue = false;
    int _style = 0;
    bool _hidden = false;
    bool _activity = false;
};

} // namespace platform::ui
