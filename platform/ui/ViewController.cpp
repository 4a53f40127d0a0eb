/*
 * Carries a controller's view from lazy loading through appearance transitions, child switches,
 * rotation and memory notices, and presentation of another controller. Appearance is a four-state
 * machine: beginAppearanceTransition heads toward appearing or disappearing and
 * endAppearanceTransition settles it, each passing the same step on to shownChildren, so every
 * begin needs a matching end. Child switches and presentations bracket their view changes with
 * these calls and defer the end calls into a finished callback, run by the caller's transition or
 * by an animation's didStop. forEachShown walks the controller, its shown children and its
 * presented controller depth first for the rotation and memory messages.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

namespace platform::ui {

ViewController::~ViewController() = default;

// Loads once: a loadView override must leave _view set, as the assert checks, before viewDidLoad
// runs; later calls return the same pointer without calling either again.
const std::shared_ptr<View> &ViewController::view() {
    if (!_view) {
        loadView();
        assert(_view != nullptr);
        viewDidLoad();
    }
    return _view;
}

void ViewController::loadView() {
    _view = std::make_shared<View>();
    _view->setAutoresizingMask(flexibleWidth | flexibleHeight);
}

// Returns early when the controller already heads the requested way, so repeated begins neither
// repeat the will callbacks nor reach the children again; a disappear request to a disappeared
// controller is ignored the same way. Children are told after the controller itself.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing == isAppearing()) {
        return;
    }
    // Kept so that endAppearanceTransition gives the did callback the same animated flag as the
    // will one.
    _animated = animated;
    if (appearing) {
        // Loads the view first so viewWillAppear can use it.
        view();
        _appearance = Appearance::appearing;
        viewWillAppear(animated);
    } else {
        _appearance = Appearance::disappearing;
        viewWillDisappear(animated);
    }
    for (ViewController *child : shownChildren()) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

// Settles whichever half-way state is current; a controller already appeared or disappeared
// returns before any child is told, so an extra end changes nothing.
void ViewController::endAppearanceTransition() {
    if (_appearance == Appearance::appearing) {
        _appearance = Appearance::appeared;
        viewDidAppear(_animated);
    } else if (_appearance == Appearance::disappearing) {
        _appearance = Appearance::disappeared;
        viewDidDisappear(_animated);
    } else {
        return;
    }
    for (ViewController *child : shownChildren()) {
        child->endAppearanceTransition();
    }
}

void ViewController::switchChildren(ViewController *from, ViewController *to, bool animated,
                                    const std::function<void()> &swapViews) {
    // This transition runs swapViews and calls finished at once, so the did callbacks come before
    // switchChildren returns.
    switchChildrenAnimated(from, to, animated, [&](const std::function<void()> &finished) {
        swapViews();
        finished();
    });
}

void ViewController::switchChildrenAnimated(ViewController *from, ViewController *to, bool animated,
                                            const Transition &transition) {
    if (to != nullptr) {
        // Loading before any will callback makes the new child's viewDidLoad precede its
        // viewWillAppear.
        to->view();
    }
    // Captured once: the end calls follow the container's on-screen state at the start, even if it
    // changes before the transition finishes.
    const bool onScreen = isAppearing();
    if (onScreen && from != nullptr) {
        from->beginAppearanceTransition(false, animated);
    }
    if (onScreen && to != nullptr) {
        to->beginAppearanceTransition(true, animated);
    }
    // The children are kept alive until the transition ends: a popped one may be let go of
    // while it slides out.
    std::shared_ptr<ViewController> keptFrom = from != nullptr ? from->shared_from_this() : nullptr;
    std::shared_ptr<ViewController> keptTo = to != nullptr ? to->shared_from_this() : nullptr;
    // The did callbacks wait until the transition calls finished; until then both children stay in
    // their appearing or disappearing state.
    transition([onScreen, keptFrom, keptTo] {
        if (onScreen && keptFrom) {
            keptFrom->endAppearanceTransition();
        }
        if (onScreen && keptTo) {
            keptTo->endAppearanceTransition();
        }
    });
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    const Window *window = _view ? _view->window() : nullptr;
    return window != nullptr ? window->interfaceOrientation() : InterfaceOrientation::portrait;
}

void ViewController::forEachShown(const std::function<void(ViewController &)> &tell) {
    tell(*this);
    for (ViewController *child : shownChildren()) {
        child->forEachShown(tell);
    }
    if (_presented) {
        _presented->forEachShown(tell);
    }
}

void ViewController::tellWillRotate(InterfaceOrientation target, double duration) {
    forEachShown([&](ViewController &controller) {
        controller.willRotateToInterfaceOrientation(target, duration);
    });
}

void ViewController::tellWillAnimateRotation(InterfaceOrientation target, double duration) {
    forEachShown([&](ViewController &controller) {
        controller.willAnimateRotationToInterfaceOrientation(target, duration);
    });
}

void ViewController::tellDidRotate(InterfaceOrientation previous) {
    forEachShown([&](ViewController &controller) {
        controller.didRotateFromInterfaceOrientation(previous);
    });
}

void ViewController::tellDidReceiveMemoryWarning() {
    forEachShown([](ViewController &controller) { controller.didReceiveMemoryWarning(); });
}

// Follows _parent links only, never the presenting controller, so a presented controller gets null
// unless its own parents include a navigation controller.
NavigationController *ViewController::navigationController() const {
    for (ViewController *parent = _parent; parent != nullptr; parent = parent->_parent) {
        if (auto *navigation = dynamic_cast<NavigationController *>(parent)) {
            return navigation;
        }
    }
    return nullptr;
}

TabBarController *ViewController::tabBarController() const {
    for (ViewController *parent = _parent; parent != nullptr; parent = parent->_parent) {
        if (auto *tabs = dynamic_cast<TabBarController *>(parent)) {
            return tabs;
        }
    }
    return nullptr;
}

namespace {

// The window's view animator when a change is to be animated and there is one to run it.
ViewAnimator *animatorFor(const View &view, bool animated) {
    Window *window = view.window();
    return animated && window != nullptr ? window->animator() : nullptr;
}

Rect belowWindow(const Rect &bounds) {
    return {{bounds.origin.x, bounds.bottom()}, bounds.size};
}

} // namespace

bool ViewController::presentViewController(const std::shared_ptr<ViewController> &controller,
                                           PresentationStyle style, bool animated,
                                           std::function<void()> completion) {
    // Refused, with nothing changed, when this controller already presents one, the candidate is
    // null, is presented by another, or is this controller itself.
    if (_presented || !controller || controller->_presenting != nullptr ||
        controller.get() == this) {
        return false;
    }
    _presented = controller;
    _presentationStyle = style;
    controller->_presenting = this;
    const std::shared_ptr<View> &shown = controller->view();
    // Only a full-screen presentation over an on-screen presenter hides it; popovers and
    // off-screen presenters stay as they are.
    const bool covers = style == PresentationStyle::fullScreen && isAppearing();
    if (covers) {
        beginAppearanceTransition(false, animated);
    }
    // After the presenter was told to disappear isAppearing is false, so covers keeps the
    // presented controller appearing in that case.
    if (isAppearing() || covers) {
        controller->beginAppearanceTransition(true, animated);
    }
    // The did callbacks run presented first, then the covered presenter, then completion;
    // shared_from_this keeps the presenter alive until the animation stops.
    std::function<void()> finish = [self = shared_from_this(), controller, covers,
                                    completion = std::move(completion)] {
        controller->endAppearanceTransition();
        if (covers) {
            self->endAppearanceTransition();
        }
        if (completion) {
            completion();
        }
    };
    Window *window = view()->window();
    // A presenter whose view is in no window finishes at once and adds the presented view nowhere.
    if (window == nullptr) {
        finish();
        return true;
    }
    const Rect bounds = window->rootView()->bounds();
    ViewAnimator *animator =
        style == PresentationStyle::fullScreen ? animatorFor(*view(), animated) : nullptr;
    if (animator == nullptr) {
        shown->setFrame(bounds);
        window->addViewInFront(shown);
        finish();
        return true;
    }
    // Covering vertically: the screen comes up from below the window.
    shown->setFrame(belowWindow(bounds));
    window->addViewInFront(shown);
    ViewAnimator::Options options;
    options.duration = presentationDuration;
    // The finished flag is ignored: a slide taken over by another animation still completes the
    // presentation.
    options.didStop = [finish = std::move(finish)](bool) { finish(); };
    // From belowWindow(bounds), for bounds {0,0,320,480} an origin of (0,480), the view moves up
    // to (0,0).
    animator->animate(options, [&] { shown->setFrame(bounds); });
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!_presented) {
        return;
    }
    // Moved out first, so _presented is already empty while the callbacks run.
    const std::shared_ptr<ViewController> presented = std::move(_presented);
    // The presenter comes back only when the presented controller is on screen and had hidden it;
    // a presenter still on screen gets no appearance calls.
    const bool covered = _presentationStyle == PresentationStyle::fullScreen &&
                         presented->isAppearing() && !isAppearing();
    presented->beginAppearanceTransition(false, animated);
    if (covered) {
        beginAppearanceTransition(true, animated);
    }
    // The view is removed before the did callbacks; the covered presenter hears viewDidAppear
    // before the presented one hears viewDidDisappear, and _presenting is cleared last, so until
    // then the controller is refused by any presenter.
    auto finish = [self = shared_from_this(), presented, covered,
                   completion = std::move(completion)] {
        presented->view()->removeFromSuperview();
        if (covered) {
            self->endAppearanceTransition();
        }
        presented->endAppearanceTransition();
        presented->_presenting = nullptr;
        if (completion) {
            completion();
        }
    };
    const std::shared_ptr<View> &shown = presented->view();
    ViewAnimator *animator = _presentationStyle == PresentationStyle::fullScreen
                                 ? animatorFor(*shown, animated)
                                 : nullptr;
    if (animator == nullptr) {
        finish();
        return;
    }
    ViewAnimator::Options options;
    options.duration = presentationDuration;
    options.didStop = [finish = std::move(finish)](bool) { finish(); };
    // Slides from wherever the view is now to the strip right below it: for frame {0,0,320,480}
    // the target origin is (0,480).
    const Rect bounds = shown->frame();
    animator->animate(options, [&] { shown->setFrame(belowWindow(bounds)); });
}

} // namespace platform::ui
