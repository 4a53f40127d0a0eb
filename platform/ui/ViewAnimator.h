// View animations of frame, alpha and transform on a clock of the caller's (the run loop's, or a
// test's).
//
// animate runs the changes at once: an animated property reads its target straight away,
// while what the window shows (the view's presented frame, alpha and transform) moves from the
// value before to the target over the duration, along the curve, at each step. A property animated
// again while in flight is taken over by the new animation, which starts from what is shown
// when it begins from the current state and from the value before the change otherwise; the
// animation it was taken from stops unfinished. An animation with a delay shows the values
// before until the delay has passed, then moves over its duration. Each animation's did-stop
// handler runs once, when its last property arrives or is taken over. Main thread only.
#pragma once

#include "platform/ui/Rect.h"
#include "platform/ui/Transform.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {

class View;

class ViewAnimator {
public:
    // easeInOut starts and ends slowly, easeOut only ends slowly.
    enum class Curve { easeInOut, easeOut, linear };

    struct Options {
        double duration = 0.2;
        Curve curve = Curve::easeInOut;
        bool beginFromCurrentState = false;
        // finished is false for an animation taken over before it arrived.
        std::function<void(bool finished)> didStop;
        // Seconds from the animate call to the start of the movement.
        double delay = 0;
    };

    explicit ViewAnimator(std::function<double()> clock);
    ViewAnimator(const ViewAnimator &) = delete;
    ViewAnimator &operator=(const ViewAnimator &) = delete;
    ~ViewAnimator();

    void animate(const Options &options, const std::function<void()> &changes);
    // Moves what is shown to where the clock says.
    void step();
    bool isAnimating() const { return !_tracks.empty(); }

    // The part of the way done at progress (0 to 1) of the time, along curve.
    static double ease(Curve curve, double progress);

    // The animator whose animate call is running changes: views report their changes to it.
    static ViewAnimator *recording() { return _recording; }
    void willChangeFrame(View &view);
    void willChangeAlpha(View &view);
    void willChangeTransform(View &view);

    // The transform between from and to at way (0 to 1): turned by the shorter way round and
    // moved in a straight line. Both must be turns and moves only.
    static Transform between(const Transform &from, const Transform &to, double way);

private:
    struct Animation;
    enum class Property { frame, alpha, transform };
    struct Track {
        std::weak_ptr<View> view;
        Property property = Property::frame;
        Rect fromFrame;
        float fromAlpha = 1;
        Transform fromTransform;
        std::shared_ptr<Animation> animation;
    };

    void takeOver(View &view, Property property, const Track &from);
    static void present(View &view, const Track &track, double way);
    static void release(Animation &animation, bool finished);

    static ViewAnimator *_recording;
    std::function<double()> _clock;
    std::vector<Track> _tracks;
    std::shared_ptr<Animation> _current; // the one whose changes run
};

} // namespace platform::ui
