/*
 * Animates the frame, alpha and transform of views. animate() runs a block of changes while this
 * animator is the static recording one, so each View setter reports the value it had before
 * changing, and that value becomes a Track bound to one shared Animation. step() reads the clock
 * and sets each view's presented value along the eased way from that start value to the view's
 * current value. It drops tracks that have arrived or whose view is gone. A later animation that
 * changes the same view and property takes over that track and marks the earlier animation
 * interrupted; each Animation calls didStop once its last track is released.
 */
#include "platform/ui/ViewAnimator.h"

#include "platform/ui/View.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace platform::ui {

// Shared by all of its tracks; liveTracks counts those still in _tracks, and interrupted turns the
// finished flag passed to didStop into false.
struct ViewAnimator::Animation {
    Options options;
    double start = 0;
    int liveTracks = 0;
    bool interrupted = false;
};

// Static, so at most one animator records at a time; View's setters find it through recording().
ViewAnimator *ViewAnimator::_recording = nullptr;

ViewAnimator::ViewAnimator(std::function<double()> clock) : _clock(std::move(clock)) {}

// Clears the recording pointer so that setters never call into a destroyed animator.
ViewAnimator::~ViewAnimator() {
    if (_recording == this) {
        _recording = nullptr;
    }
}

double ViewAnimator::ease(Curve curve, double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (curve == Curve::linear) {
        return progress;
    }
    // The cubic Bézier from (0, 0) to (1, 1) through (x1, 0) and (0.58, 1), x1 being 0.42 for
    // ease-in-out and 0 for ease-out: find the parameter whose x is the progress, by bisection
    // (x grows with the parameter).
    const double x1 = curve == Curve::easeOut ? 0 : 0.42;
    auto bezier = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (bezier(x1, 0.58, middle) < progress ? low : high) = middle;
    }
    return bezier(0, 1, (low + high) / 2);
}

// _recording is set only after _current is ready, because the setters that run inside changes read
// _current. Moving _current out afterwards leaves it empty for later calls. With no tracks,
// didStop(true) runs at once; otherwise step() presents the first values straight away.
void ViewAnimator::animate(const Options &options, const std::function<void()> &changes) {
    assert(_recording == nullptr && "view animations do not nest");
    _current = std::make_shared<Animation>();
    _current->options = options;
    _current->start = _clock();
    _recording = this;
    changes();
    _recording = nullptr;
    std::shared_ptr<Animation> animation = std::move(_current);
    if (animation->liveTracks == 0 && animation->options.didStop) {
        animation->options.didStop(true); // nothing to animate: it arrives at once
    }
    step();
}

// beginFromCurrentState starts from what is on screen mid-animation, not from the frame the view
// already holds, which is an earlier animation's target.
void ViewAnimator::willChangeFrame(View &view) {
    Track from;
    from.fromFrame = _current->options.beginFromCurrentState ? view.presentedFrame() : view.frame();
    takeOver(view, Property::frame, from);
}

void ViewAnimator::willChangeAlpha(View &view) {
    Track from;
    from.fromAlpha = _current->options.beginFromCurrentState ? view.presentedAlpha() : view.alpha();
    takeOver(view, Property::alpha, from);
}

void ViewAnimator::willChangeTransform(View &view) {
    Track from;
    from.fromTransform =
        _current->options.beginFromCurrentState ? view.presentedTransform() : view.transform();
    takeOver(view, Property::transform, from);
}

// At most one track exists per view and property. Within one animation the first start value
// stands, so alpha 1 → 0.5 → 0 animates from 1 to 0. A track owned by another animation is erased
// and released as unfinished, which may run that animation's didStop inside this block of changes.
void ViewAnimator::takeOver(View &view, Property property, const Track &from) {
    for (auto track = _tracks.begin(); track != _tracks.end(); ++track) {
        if (track->property == property && track->view.lock().get() == &view) {
            if (track->animation == _current) {
                return; // changed twice in one animation: the first value before stands
            }
            std::shared_ptr<Animation> previous = track->animation;
            _tracks.erase(track);
            previous->interrupted = true;
            release(*previous, false);
            break;
        }
    }
    ++_current->liveTracks;
    Track track = from;
    // A weak reference, so an animation keeps no view alive; step() drops the track once its view
    // is gone.
    track.view = view.weak_from_this();
    track.property = property;
    track.animation = _current;
    _tracks.push_back(std::move(track));
}

// Turns the shorter way round: from 170° to −170°, the raw difference of −340° becomes +20°. Only
// the angle and the translation are interpolated.
Transform ViewAnimator::between(const Transform &from, const Transform &to, double way) {
    const double fromAngle = std::atan2(from.b, from.a);
    double turn = std::atan2(to.b, to.a) - fromAngle;
    if (turn > std::numbers::pi) {
        turn -= 2 * std::numbers::pi;
    } else if (turn < -std::numbers::pi) {
        turn += 2 * std::numbers::pi;
    }
    Transform shown = Transform::rotation(fromAngle + turn * way);
    shown.tx = from.tx + (to.tx - from.tx) * way;
    shown.ty = from.ty + (to.ty - from.ty) * way;
    return shown;
}

// The end value is read from the view on every step, so it is always the current target and never
// a copy taken at the start.
void ViewAnimator::present(View &view, const Track &track, double way) {
    auto lerp = [way](double from, double to) { return from + (to - from) * way; };
    switch (track.property) {
    case Property::frame: {
        const Rect &from = track.fromFrame;
        const Rect &to = view.frame();
        view.setPresentedFrame(
            Rect{{lerp(from.origin.x, to.origin.x), lerp(from.origin.y, to.origin.y)},
                 {lerp(from.size.width, to.size.width), lerp(from.size.height, to.size.height)}});
        break;
    }
    case Property::alpha:
        view.setPresentedAlpha(static_cast<float>(lerp(track.fromAlpha, view.alpha())));
        break;
    case Property::transform:
        view.setPresentedTransform(between(track.fromTransform, view.transform(), way));
        break;
    }
}

// didStop runs exactly once, when the last live track of the animation goes.
void ViewAnimator::release(Animation &animation, bool finished) {
    assert(animation.liveTracks > 0);
    if (--animation.liveTracks == 0 && animation.options.didStop) {
        animation.options.didStop(finished && !animation.interrupted);
    }
}

// During the delay, elapsed is negative; ease clamps the negative progress to 0, so the view shows
// its start value. A zero duration jumps to the end once the delay has passed. Clearing a
// presented value shows the target value again.
void ViewAnimator::step() {
    const double now = _clock();
    std::vector<std::shared_ptr<Animation>> arrived;
    for (auto track = _tracks.begin(); track != _tracks.end();) {
        std::shared_ptr<View> view = track->view.lock();
        const Animation &animation = *track->animation;
        const double duration = animation.options.duration;
        const double elapsed = now - animation.start - animation.options.delay;
        const double progress = duration > 0 ? elapsed / duration : (elapsed >= 0 ? 1 : 0);
        if (!view || progress >= 1) {
            if (view) {
                switch (track->property) {
                case Property::frame:
                    view->setPresentedFrame(std::nullopt);
                    break;
                case Property::alpha:
                    view->setPresentedAlpha(std::nullopt);
                    break;
                case Property::transform:
                    view->setPresentedTransform(std::nullopt);
                    break;
                }
            }
            arrived.push_back(track->animation);
            track = _tracks.erase(track);
            continue;
        }
        present(*view, *track, ease(animation.options.curve, progress));
        ++track;
    }
    // Handlers run once the tracks are settled, since they may start new animations.
    for (const std::shared_ptr<Animation> &animation : arrived) {
        // An animation with several tracks that arrive together is released once per track, so its
        // didStop fires on the last release.
        release(*animation, true);
    }
}

} // namespace platform::ui
