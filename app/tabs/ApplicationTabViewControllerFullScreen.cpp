// Full screen and the overlays of a tab: the toggle, the overlay's visibility cycle and the
// status-bar style.
//
// Entering full screen moves the content parent out of the navigation layout into the parent
// window, over the whole window, and gets the bars out of the way; leaving puts everything back.
// The moves run in one linear view animation of 0.4 s. Before platform version 8 the window
// does not turn with the interface, so the content parent is turned and placed by hand (the
// position computations below); from version 8 on it simply takes the window's frame.
//
// In full screen the overlay (the control that leads back) wakes on every touch on the
// content: it fades in over 0.4 s, stays 1 s, fades to 0.1 over 0.4 s (still touchable) and
// then hides.
#include "app/tabs/ApplicationTabViewController.h"

#include "app/tabs/ApplicationTabEnvironment.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewAnimator.h"

#include <cmath>
#include <numbers>

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Transform;
using platform::ui::View;
using platform::ui::ViewAnimator;

namespace {

constexpr double toggleDuration = 0.4;
constexpr double overlayFadeDuration = 0.4;
constexpr double overlayWakeDelay = 0.01;
constexpr double overlayShownFor = 1.0;
constexpr double recheckDelay = 0.4;
// The overlay's alphas: hidden (takes no touches), faded (still touchable), shown.
constexpr float overlayHidden = 0;
constexpr float overlayFaded = 0.1f;
constexpr float overlayShown = 1;
// The overlay's touch area in the key window's top-left corner while in full screen.
const Rect overlayFullScreenFrame{{0, 0}, {100, 100}};
// From this platform version on the windows turn with the interface.
constexpr double turningWindowsVersion = 8;

platform::ui::Window *keyWindow() {
    platform::ui::Application *application = ApplicationTabEnvironment::current().application;
    return application ? application->keyWindow() : nullptr;
}

// The animation of the given window, or none: the changes then show at once.
ViewAnimator *animatorOf(const platform::ui::Window *window) {
    return window ? window->animator() : nullptr;
}

// Runs changes in a view animation when there is an animator, else at once; didStop runs
// either way, when the animation ends or straight after the changes.
void animate(ViewAnimator *animator, const ViewAnimator::Options &options,
             const std::function<void()> &changes) {
    if (animator) {
        animator->animate(options, changes);
        return;
    }
    changes();
    if (options.didStop) {
        options.didStop(true);
    }
}

void setStatusBarHidden(bool hidden) {
    if (platform::ui::StatusBar *statusBar = ApplicationTabEnvironment::current().statusBar) {
        statusBar->setStatusBarHidden(hidden, true);
    }
}

// Moves the tab bar around the controller's navigation controller, when there is one, by its
// own height: down (out of sight) or up.
void moveTabBar(platform::ui::ViewController &controller, double direction) {
    platform::ui::NavigationController *navigation = controller.navigationController();
    auto *tabs =
        navigation
            ? dynamic_cast<platform::ui::TabBarController *>(navigation->parentViewController())
            : nullptr;
    if (!tabs) {
        return;
    }
    const Rect frame = tabs->tabBar()->frame();
    tabs->tabBar()->setFrame(
        {{frame.origin.x, frame.origin.y + direction * frame.size.height}, frame.size});
}

// The view's frame in the coordinates of the given window's root view.
Rect frameInWindowOf(const View &view, const platform::ui::Window &window) {
    const Rect frame = view.frame();
    const View *superview = view.superview();
    const Point origin =
        superview ? superview->convertPointTo(frame.origin, nullptr) : frame.origin;
    return {window.rootView()->convertPointFrom(origin, nullptr), frame.size};
}

// The frame of a view as the steps below read and write it: the box that the view covers in its
// superview once turned. The platform keeps a turned view's unturned frame instead, about whose
// centre it turns; a quarter turn exchanges the two sides.
bool turnedByAQuarter(const View &view) {
    return std::abs(view.transform().a) < 0.5;
}

Rect coveredFrame(const View &view) {
    const Rect frame = view.frame();
    if (!turnedByAQuarter(view)) {
        return frame;
    }
    const Point centre = frame.centre();
    return {{centre.x - frame.size.height / 2, centre.y - frame.size.width / 2},
            {frame.size.height, frame.size.width}};
}

void setCoveredFrame(View &view, const Rect &covered) {
    if (!turnedByAQuarter(view)) {
        view.setFrame(covered);
        return;
    }
    const Point centre = covered.centre();
    view.setFrame({{centre.x - covered.size.height / 2, centre.y - covered.size.width / 2},
                   {covered.size.height, covered.size.width}});
}

// Before platform version 8: turns the content parent, now in the unturned window, so that it
// shows upright in the interface orientation (a platform value; others leave it as it is).
void turnForFullScreen(View &view, int orientation) {
    constexpr double quarterTurn = std::numbers::pi / 2;
    const Rect frame = coveredFrame(view);
    const Rect exchanged{{frame.origin.y, frame.origin.x}, {frame.size.height, frame.size.width}};
    switch (orientation) {
    case 1:
        view.setTransform(Transform::rotation(0));
        break;
    case 2:
        view.setTransform(Transform::rotation(std::numbers::pi));
        break;
    case 3:
        view.setTransform(Transform::rotation(quarterTurn));
        setCoveredFrame(view, exchanged);
        break;
    case 4:
        view.setTransform(Transform::rotation(-quarterTurn));
        setCoveredFrame(view, exchanged);
        break;
    default:
        break;
    }
}

using Step = void (ApplicationTabViewController::*)();

// The step of the controller delay seconds from now on the main run loop, unless the controller
// is gone by then.
void callLater(const std::weak_ptr<ApplicationTabViewController *> &controller, double delay,
               Step step) {
    if (platform::RunLoop *loop = ApplicationTabEnvironment::current().runLoop) {
        loop->callAfter(delay, [controller, step] {
            if (const auto alive = controller.lock()) {
                ((*alive)->*step)();
            }
        });
    }
}

// Fades the overlay to alpha over 0.4 s from what it shows now, then runs the controller's step.
void fadeOverlay(View &overlay, float alpha,
                 const std::weak_ptr<ApplicationTabViewController *> &controller, Step then) {
    ViewAnimator::Options options;
    options.duration = overlayFadeDuration;
    options.beginFromCurrentState = true;
    options.didStop = [controller, then](bool) {
        if (const auto alive = controller.lock()) {
            ((*alive)->*then)();
        }
    };
    animate(animatorOf(overlay.window()), options, [&] { overlay.setAlpha(alpha); });
}

} // namespace

void ApplicationTabViewController::toggleFullScreen() {
    toggleFullScreenAnimated(true);
}

void ApplicationTabViewController::toggleFullScreenAnimated(bool animated) {
    const std::shared_ptr<InternalParentView> parent = contentParentView();
    platform::ui::Window *window = parentWindow();
    if (!parent || !window) {
        return; // the view is not loaded: there is nothing to move
    }
    const bool turnsByHand = platform::systemVersionNumber() < turningWindowsVersion;
    const std::shared_ptr<View> &windowRoot = window->rootView();
    platform::ui::Window *key = keyWindow();
    ViewAnimator::Options options;
    options.duration = toggleDuration;
    options.curve = ViewAnimator::Curve::linear;
    ViewAnimator *animator = animated ? animatorOf(window) : nullptr;
    platform::ui::NavigationController *navigation = navigationController();
    const std::shared_ptr<View> fullOverlay = fullScreenOverlay();
    const std::shared_ptr<View> normalOverlay = normalScreenOverlay();

    // The bars and overlays, inside the animation with the moves.
    auto barsAndOverlays = [&](bool entering) {
        if (entering) {
            if (fullOverlay && key) {
                key->rootView()->addSubview(fullOverlay);
                fullOverlay->setFrame(overlayFullScreenFrame);
            }
        } else if (normalOverlay) {
            parent->addSubview(normalOverlay);
            normalOverlay->setAlpha(1);
        }
        if (navigation) {
            navigation->setNavigationBarHidden(entering);
        }
        moveTabBar(*this, entering ? 1 : -1);
    };

    if (!_fullscreen) {
        _fullscreen = true;
        _prevParentView = parent->superview() ? parent->superview()->shared_from_this() : nullptr;
        _prevFrame = parent->frame();
        std::function<void()> moves;
        if (_globalView) {
            moves = [&] {
                parent->setFrame(windowRoot->bounds());
                windowRoot->addSubview(parent);
            };
        } else {
            const int orientation = static_cast<int>(interfaceOrientation());
            if (turnsByHand && parent->superview()) {
                const Point by = convertForthPositionAbsoluteOf(*parent->superview());
                const Rect frame = parent->frame();
                parent->setFrame({{frame.origin.x + by.x, frame.origin.y + by.y}, frame.size});
            }
            windowRoot->addSubview(parent);
            if (turnsByHand) {
                turnForFullScreen(*parent, orientation);
            }
            moves = [&, orientation] {
                if (orientation >= 1 && orientation <= 4) {
                    setCoveredFrame(*parent, windowRoot->bounds());
                }
            };
        }
        setStatusBarHidden(true);
        animate(animator, options, [&] {
            moves();
            barsAndOverlays(true);
        });
        if (normalOverlay) {
            normalOverlay->setAlpha(0);
        }
        readjustPreviewlayer();
        return;
    }

    _fullscreen = false;
    std::function<void()> moves;
    if (!_globalView) {
        if (turnsByHand) {
            parent->setTransform({});
        }
        if (_prevParentView) {
            _prevParentView->addSubview(parent);
        }
        if (turnsByHand && parent->superview()) {
            const Point back = convertBackPositionAbsoluteOf(*parent->superview());
            parent->setFrame({{-back.x, -back.y}, parent->frame().size});
        }
        moves = [&] { parent->setFrame(_prevFrame); };
    }
    setStatusBarHidden(false);
    animate(animator, options, [&] {
        if (moves) {
            moves();
        }
        barsAndOverlays(false);
        if (needRotateOrientation()) {
            callLater(_self, recheckDelay, &ApplicationTabViewController::recheckOrientation);
        }
        if (_globalView) {
            // Over the tab's area again, behind the bars of the key window.
            if (view()->superview()) {
                parent->setFrame(frameInWindowOf(*view(), *window));
            }
            windowRoot->insertSubview(parent, 0);
            if (const std::shared_ptr<View> camera = cameraOverlay()) {
                windowRoot->insertSubview(camera, 0);
            }
        }
    });
    if (fullOverlay) {
        fullOverlay->setAlpha(overlayHidden);
    }
    readjustPreviewlayer();
}

void ApplicationTabViewController::checkOverlays(Point point) {
    (void)point;
    const std::shared_ptr<View> overlay = fullScreenOverlay();
    if (overlay && _fullscreen && overlay->alpha() <= overlayFaded) {
        // Every hit test of a touch schedules one; the first to run starts the fade and the
        // others then find the overlay on its way up.
        callLater(_self, overlayWakeDelay, &ApplicationTabViewController::displayOverlays);
    }
}

void ApplicationTabViewController::displayOverlays() {
    const std::shared_ptr<View> overlay = fullScreenOverlay();
    if (!overlay || overlay->alpha() > overlayFaded) {
        return;
    }
    fadeOverlay(*overlay, overlayShown, _self, &ApplicationTabViewController::displayOverlaysEnd);
}

void ApplicationTabViewController::displayOverlaysEnd() {
    const std::shared_ptr<View> overlay = fullScreenOverlay();
    if (overlay && overlay->alpha() == overlayShown) {
        callLater(_self, overlayShownFor, &ApplicationTabViewController::hideOverlays);
    }
}

void ApplicationTabViewController::hideOverlays() {
    const std::shared_ptr<View> overlay = fullScreenOverlay();
    if (!overlay || overlay->alpha() != overlayShown) {
        return;
    }
    fadeOverlay(*overlay, overlayFaded, _self, &ApplicationTabViewController::hideOverlaysEnd);
}

void ApplicationTabViewController::hideOverlaysEnd() {
    const std::shared_ptr<View> overlay = fullScreenOverlay();
    if (overlay && overlay->alpha() <= overlayFaded) {
        overlay->setAlpha(overlayHidden);
    }
}

Point ApplicationTabViewController::convertForthPositionAbsoluteOf(const View &view) const {
    const platform::ui::Size size = view.frame().size;
    auto inWindow = [&](Point point) {
        return parentWindow()->rootView()->convertPointFrom(view.convertPointTo(point, nullptr),
                                                            nullptr);
    };
    switch (static_cast<int>(interfaceOrientation())) {
    case 1:
        return inWindow({0, 0});
    case 2:
        return inWindow({size.width, size.height});
    case 3: {
        const Point point = inWindow({0, size.height});
        return {point.y, point.x};
    }
    case 4: {
        const Point point = inWindow({size.width, 0});
        return {point.y, point.x};
    }
    default:
        return {0, 0};
    }
}

Point ApplicationTabViewController::convertBackPositionAbsoluteOf(const View &view) const {
    const std::shared_ptr<View> &windowRoot = parentWindow()->rootView();
    const platform::ui::Size window = windowRoot->bounds().size;
    const Point point = windowRoot->convertPointFrom(view.convertPointTo({0, 0}, nullptr), nullptr);
    switch (static_cast<int>(interfaceOrientation())) {
    case 1:
        return point;
    case 2:
        return {window.width - point.x, window.height - point.y};
    case 3:
        return {point.y, window.width - point.x};
    case 4:
        return {window.height - point.y, point.x};
    default:
        return {0, 0};
    }
}

int ApplicationTabViewController::preferredStatusBarStyle() const {
    return 1;
}
