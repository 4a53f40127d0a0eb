// Window: root view, layers, touch tracking and delivery, frames and their pacing.
#include "platform/ui/Window.h"

#include "platform/device/SystemVersion.h"
#include "platform/foundation/RunLoop.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/ContainerView.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowOrientation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform::ui {

Window::Window(Size size, double scale, std::unique_ptr<GLSurface> surface)
    : _scale(scale), _size(size), _rootView(std::make_shared<View>(Rect{{0, 0}, size})),
      _surface(std::move(surface)) {
    assert(scale > 0);
    // The orientation starts as the upright one for the window's shape, with the member's initial
    // value passed as the hint.
    _interfaceOrientation = uprightOrientation(windowShapeOf(size), _interfaceOrientation);
    _rootView->setWindowOfRoot(this);
}

Window::~Window() {
    // Frame callbacks stop first, then the window's own touches are cancelled so views hear
    // touchesCancelled while still in the window.
    stopFrames();
    cancelOwnTouches(0);
    // Iterates over a copy, so the loop is unaffected by links leaving _displayLinks during
    // invalidation.
    for (DisplayLink *link : std::vector<DisplayLink *>(_displayLinks)) {
        link->invalidate();
    }
    // Views free what they hold in the surface's context while it exists.
    if (_surface) {
        if (Outcome<void> current = _surface->makeCurrent(); !current) {
            systemLog(LogLevel::warning, "closing a window: %s", current.error().c_str());
        }
    }
    // Views detach from the window while the context made current above is still current; the
    // compositor's resources are released only after them.
    _rootView->setWindowOfRoot(nullptr);
    if (_surface) {
        _compositor.releaseResources();
    }
}

// Swaps roots in the container order: the old controller begins disappearing, the new view is
// loaded and placed and begins appearing, the old view is removed and its did callback runs, then
// the new one's; none of it is animated.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == _rootViewController) {
        return;
    }
    const std::shared_ptr<ViewController> previous = std::move(_rootViewController);
    _rootViewController = std::move(controller);
    if (previous) {
        previous->beginAppearanceTransition(false, false);
    }
    if (_rootViewController) {
        const std::shared_ptr<View> &view = _rootViewController->view();
        view->setAutoresizingMask(autoresizingNone); // placed for the orientation instead
        // The device's orientation holds from the start, as every later turn of it does.
        _interfaceOrientation = uprightOrientation(windowShapeOf(_size), _interfaceOrientation);
        // Must follow the assignment to _rootViewController: deviceOrientationAllowed asks it for
        // its supported orientations.
        _interfaceOrientation = deviceOrientationAllowed();
        placeInterface();
        _rootViewController->beginAppearanceTransition(true, false);
        addViewInFront(view);
    }
    if (previous) {
        previous->view()->removeFromSuperview();
        previous->endAppearanceTransition();
    }
    if (_rootViewController) {
        _rootViewController->endAppearanceTransition();
    }
}

void Window::addViewInFront(const std::shared_ptr<View> &view) {
    // Keeps the status bar on top: while the bar is a subview of the root, other views go just
    // below it; the bar itself, or any view when the root has no bar, goes on top.
    if (_statusBar && _statusBar->superview() == _rootView.get() && view != _statusBar) {
        _rootView->insertSubviewBelow(view, *_statusBar);
    } else {
        _rootView->addSubview(view);
    }
}

// --- status bar

void Window::setStatusBar(std::shared_ptr<StatusBar> bar) {
    if (_statusBar) {
        _statusBar->removeFromSuperview();
    }
    _statusBar = std::move(bar);
    if (_statusBar) {
        // Placed before it is added, so it is shown in place from the start.
        placeStatusBar();
        _rootView->addSubview(_statusBar);
    }
    // Containers that follow the status bar lay out again for the new inset, also when the bar was
    // only removed.
    statusBarDidChange();
}

double Window::statusBarInset() const {
    return _statusBar && !_statusBar->isStatusBarHidden() ? StatusBar::height : 0;
}

namespace {

// Marks every ContainerView in the subtree that follows the status bar; the layout itself happens
// on the next layout pass.
void layOutStatusBarFollowers(View &view) {
    if (auto *container = dynamic_cast<ContainerView *>(&view);
        container != nullptr && container->followsStatusBar()) {
        container->setNeedsLayout();
    }
    for (const std::shared_ptr<View> &subview : view.subviews()) {
        layOutStatusBarFollowers(*subview);
    }
}

} // namespace

void Window::statusBarDidChange() {
    layOutStatusBarFollowers(*_rootView);
}

SurfaceSize pixelSizeOf(Size points, double scale) {
    // Rounds up so the pixels cover every point: 320.5 points at scale 2 give 641, 100.3 points
    // give 201.
    return {static_cast<int>(std::ceil(points.width * scale)),
            static_cast<int>(std::ceil(points.height * scale))};
}

void Window::setMinimumSize(Size size) {
    _minimumSize = size;
    if (_surface) {
        const SurfaceSize pixels = pixelSizeOf(size, _scale);
        _surface->setMinimumSize(pixels.width, pixels.height);
    }
    // A window already smaller than the new minimum in either dimension is resized through
    // setSize, which clamps it up.
    if (_size.width < size.width || _size.height < size.height) {
        setSize(_size);
    }
}

void Window::setSize(Size size) {
    // Clamped per dimension: minimum {320,480} and request {400,300} give {400,480}.
    size = {std::max(size.width, _minimumSize.width), std::max(size.height, _minimumSize.height)};
    // Layers take the host's clamped size, and each layer's own minimum then applies in its
    // setSize.
    for (Window *layer : _layers) {
        if (layer != this) {
            layer->setSize(size);
        }
    }
    // Compared before _size changes; followShapeChange reads the new _size.
    const bool reshaped = windowShapeOf(size) != windowShapeOf(_size);
    _size = size;
    if (!_rootViewController) {
        // Nobody to ask: the interface is the window's shape (a host turns its layers after).
        _interfaceOrientation = uprightOrientation(windowShapeOf(_size), _interfaceOrientation);
    } else if (reshaped) {
        followShapeChange();
    }
    // Runs after the orientation is settled, so the turn is laid out for the new size.
    placeInterface();
    _needsDisplay = true;
    if (_surface) {
        const int width = static_cast<int>(size.width * _scale);
        const int height = static_cast<int>(size.height * _scale);
        // A failure is only logged; _size and the views already use the new size.
        if (Outcome<void> resized = _surface->resize(width, height); !resized) {
            systemLog(LogLevel::error, "the window surface keeps its size: %s",
                      resized.error().c_str());
        }
    }
}

// --- orientation

InterfaceOrientation Window::deviceOrientationAllowed() const {
    // Without a screen there is no device setting; needs a root controller, whose supported
    // orientations limit the result.
    const std::optional<DeviceOrientation> device =
        _screen != nullptr ? _screen->deviceOrientationSetting() : std::nullopt;
    return orientationForDevice(device, windowShapeOf(_size),
                                _rootViewController->supportedInterfaceOrientations(),
                                _interfaceOrientation);
}

void Window::followShapeChange() {
    const InterfaceOrientation upright =
        uprightOrientation(windowShapeOf(_size), _interfaceOrientation);
    // A window made wide is no device turned on its side: the device is held as the window
    // now shows the interface, so that the next question to the device keeps it so. A device
    // lying flat stays flat.
    if (_screen != nullptr) {
        const std::optional<DeviceOrientation> device = _screen->deviceOrientationSetting();
        // Only a device setting that maps to an interface orientation is replaced, so flat
        // settings are kept.
        if (device && interfaceOrientationFor(*device)) {
            _screen->setDeviceOrientation(static_cast<DeviceOrientation>(upright));
        }
    }
    // The window has its new size already: the interface is laid out for it at once.
    rotateTo(upright, false);
}

bool Window::windowsTurn() {
    // Compared on every call; placeInterface and placeStatusBar branch on the result.
    return systemVersionNumber() >= windowsTurnFromVersion;
}

void Window::placeInterface() {
    const WindowShape shape = windowShapeOf(_size);
    const InterfaceOrientation upright = uprightOrientation(shape, _interfaceOrientation);
    // When the shape's upright orientation and the current one differ in landscape, width and
    // height swap: a 480×320 window showing portrait gets a 320×480 frame.
    const Size shown = isLandscape(upright) == isLandscape(_interfaceOrientation)
                           ? _size
                           : Size{_size.height, _size.width};
    // Centred in the window: window 480×320 and shown 320×480 give origin (80,-80).
    const Rect turnedFrame{{(_size.width - shown.width) / 2, (_size.height - shown.height) / 2},
                           shown};
    const double angle = turnWithinWindow(shape, _interfaceOrientation);
    const Transform turn = angle == 0 ? Transform{} : Transform::rotation(angle);
    View *controllerView = _rootViewController ? _rootViewController->view().get() : nullptr;
    // Where windows turn, the root view carries the frame and turn and the controller's view fills
    // it untransformed.
    if (windowsTurn()) {
        _rootView->setFrame(turnedFrame);
        _rootView->setTransform(turn);
        if (controllerView != nullptr) {
            controllerView->setFrame(_rootView->bounds());
            controllerView->setTransform({});
        }
    } else {
        // The window stays as it is; the root controller's view turns in it.
        _rootView->setFrame({{0, 0}, _size});
        _rootView->setTransform({});
        if (controllerView != nullptr) {
            controllerView->setFrame(turnedFrame);
            controllerView->setTransform(turn);
        }
    }
    // After the views are placed, since the unturned branch of placeStatusBar reads the controller
    // view's new frame and transform.
    placeStatusBar();
    // The windows shown in this one's frames turn with it where windows turn.
    for (Window *layer : _layers) {
        if (layer != this && windowsTurn()) {
            // A layer copies the host's orientation instead of working out its own.
            layer->_interfaceOrientation = _interfaceOrientation;
            layer->placeInterface();
        }
    }
}

void Window::placeStatusBar() {
    if (!_statusBar) {
        return;
    }
    if (windowsTurn()) {
        // A strip across the top of the root's bounds, unturned, since the root itself carries the
        // turn.
        _statusBar->setFrame({{0, 0}, {_rootView->bounds().size.width, StatusBar::height}});
        _statusBar->setTransform({});
        return;
    }
    // Along the top of the turned interface: the strip turns about its centre, which lies
    // where the interface's turn takes the middle of its top.
    const View *interface =
        _rootViewController ? _rootViewController->view().get() : _rootView.get();
    const Size shown = interface->frame().size;
    // The middle of the interface's top strip in interface coordinates, mapped into the root view,
    // so the bar lands along the turned top edge.
    const Point centre =
        interface->convertPointTo({shown.width / 2, StatusBar::height / 2}, _rootView.get());
    _statusBar->setFrame({{centre.x - shown.width / 2, centre.y - StatusBar::height / 2},
                          {shown.width, StatusBar::height}});
    _statusBar->setTransform(interface->transform());
}

void Window::attemptRotationToDeviceOrientation() {
    // Nothing to ask without a root; a turn to the current orientation returns early in rotateTo.
    if (!_rootViewController) {
        return;
    }
    rotateTo(deviceOrientationAllowed(), true);
}

// Needs a root controller. Will-rotate comes before the orientation changes; placement and
// will-animate run inside the animation's changes, so the new frames and transforms animate;
// did-rotate comes when the animation stops, or at once when unanimated. root keeps the controller
// alive through the callbacks even if the root is replaced.
void Window::rotateTo(InterfaceOrientation target, bool animated) {
    const InterfaceOrientation previous = _interfaceOrientation;
    if (target == previous) {
        return;
    }
    const std::shared_ptr<ViewController> root = _rootViewController;
    root->tellWillRotate(target, rotationDuration);
    _interfaceOrientation = target;
    auto turn = [this, root, target] {
        placeInterface();
        root->tellWillAnimateRotation(target, rotationDuration);
    };
    if (_animator == nullptr || !animated) {
        turn();
        root->tellDidRotate(previous);
        return;
    }
    ViewAnimator::Options options;
    options.duration = rotationDuration;
    // The finished flag is ignored: a rotation taken over by another animation still reports
    // did-rotate.
    options.didStop = [root, previous](bool) { root->tellDidRotate(previous); };
    _animator->animate(options, turn);
}

// --- touches

std::vector<Window::TouchGroup>
Window::groupByView(const std::vector<std::shared_ptr<Touch>> &touches) {
    // One group per view, in the order of each view's first touch, so each view gets a single call
    // with all its touches of the batch.
    std::vector<TouchGroup> groups;
    for (const std::shared_ptr<Touch> &touch : touches) {
        if (touch->_view == nullptr) {
            continue; // began on no view, or on a view that was busy with another touch
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const TouchGroup &group) {
            return group.view == touch->_view.get();
        });
        if (group == groups.end()) {
            groups.push_back({touch->_view.get(), {}});
            group = groups.end() - 1;
        }
        group->touches.push_back(touch.get());
    }
    return groups;
}

void Window::deliver(Touch::Phase phase, const std::vector<std::shared_ptr<Touch>> &touches) {
    for (const TouchGroup &group : groupByView(touches)) {
        switch (phase) {
        case Touch::Phase::began:
            group.view->touchesBegan(group.touches);
            break;
        case Touch::Phase::moved:
            group.view->touchesMoved(group.touches);
            break;
        case Touch::Phase::ended:
            group.view->touchesEnded(group.touches);
            break;
        case Touch::Phase::cancelled:
            group.view->touchesCancelled(group.touches);
            break;
        }
    }
}

bool Window::viewTakesAnotherTouch(const View &view) const {
    // A view without multiple touch takes a new touch only when no tracked touch is on it; a
    // second finger on it gets a touch with no view, which groupByView skips in every phase.
    if (view.isMultipleTouchEnabled()) {
        return true;
    }
    return std::none_of(_touches.begin(), _touches.end(),
                        [&](const auto &entry) { return entry.second->_view.get() == &view; });
}

// --- layers

void Window::setLayers(std::vector<Window *> bottomUp, Window *key) {
    // This window must be among the layers unless the list is empty, and the key layer must be one
    // of them.
    assert(bottomUp.empty() || std::find(bottomUp.begin(), bottomUp.end(), this) != bottomUp.end());
    assert(key == nullptr || std::find(bottomUp.begin(), bottomUp.end(), key) != bottomUp.end());
    _layers = std::move(bottomUp);
    _keyLayer = key;
    for (Window *layer : _layers) {
        // Every other layer has no surface of its own and shares this window's scale.
        assert(layer == this || (layer->_surface == nullptr && layer->_scale == _scale));
        if (layer != this && layer->size() != size()) {
            layer->setSize(size());
        }
    }
    placeInterface();
    _needsDisplay = true;
}

std::vector<Window *> Window::shownWindows() const {
    // Without layers just this window; otherwise the layers bottom up, which by setLayers include
    // this one.
    return _layers.empty() ? std::vector<Window *>{const_cast<Window *>(this)} : _layers;
}

Window &Window::topmostVisible() {
    // Searched top down for the first layer whose root is neither hidden nor fully transparent;
    // falls back to this window, also when there are no layers.
    for (auto layer = _layers.rbegin(); layer != _layers.rend(); ++layer) {
        const View &root = *(*layer)->rootView();
        if (!root.isHidden() && root.alpha() > 0) {
            return **layer;
        }
    }
    return *this;
}

void Window::layOutShownWindows() {
    for (Window *window : shownWindows()) {
        window->_rootView->layoutIfNeeded();
    }
}

// --- touches

void Window::handleTouches(Touch::Phase phase, const std::vector<TouchInput> &inputs,
                           double timestamp) {
    // Laid out first so hit testing sees current frames. A new touch goes only to the topmost
    // visible layer; later phases go to every layer, each ignoring sources it does not track.
    layOutShownWindows();
    if (phase == Touch::Phase::began) {
        topmostVisible().takeTouches(phase, inputs, timestamp);
        return;
    }
    // Each layer goes on with the touches that began in it and ignores the others.
    for (Window *window : shownWindows()) {
        window->takeTouches(phase, inputs, timestamp);
    }
}

void Window::takeTouches(Touch::Phase phase, const std::vector<TouchInput> &inputs,
                         double timestamp) {
    // The touches stay alive through delivery even when a view ends them all.
    std::vector<std::shared_ptr<Touch>> changed;
    for (const TouchInput &input : inputs) {
        const auto known = _touches.find(input.source);
        if (phase == Touch::Phase::began) {
            // A source already down is not started again.
            if (known != _touches.end()) {
                continue;
            }
            auto touch = std::make_shared<Touch>();
            touch->_window = this;
            touch->_location = touch->_previousLocation = input.location;
            // From window coordinates into the root view, whose frame and transform may be turned.
            View *hit = _rootView->hitTest(_rootView->convertPointFrom(input.location, nullptr));
            // A hit on a busy single-touch view still tracks the touch, with no view, so its later
            // phases are taken in quietly.
            if (hit != nullptr && viewTakesAnotherTouch(*hit)) {
                touch->_view = hit->shared_from_this();
            }
            touch->_timestamp = timestamp;
            _touches.emplace(input.source, touch);
            changed.push_back(std::move(touch));
            continue;
        }
        if (known == _touches.end()) {
            continue;
        }
        std::shared_ptr<Touch> touch = known->second;
        touch->_phase = phase;
        touch->_previousLocation = touch->_location;
        touch->_location = input.location;
        touch->_timestamp = timestamp;
        // Ended and cancelled touches stop being tracked here; changed keeps them alive through
        // delivery.
        if (phase != Touch::Phase::moved) {
            _touches.erase(known);
        }
        changed.push_back(std::move(touch));
    }
    deliver(phase, changed);
}

void Window::setFirstResponder(View *view) {
    const bool wasTaking = _firstResponder != nullptr;
    _firstResponder = view;
    // _onTextInput hears only a change between having a responder and having none, never a switch
    // from one responder to another.
    if (_onTextInput && wasTaking != (view != nullptr)) {
        _onTextInput(view != nullptr);
    }
}

// Layers are asked top down; in each visible one, the root's direct subviews front to back get
// answerKey, and the first true stops the key. Only when none answers does the first responder of
// the window keyTarget returns get keyDown.
void Window::handleKey(Key key) {
    const std::vector<Window *> shown = shownWindows();
    for (auto window = shown.rbegin(); window != shown.rend(); ++window) {
        const std::shared_ptr<View> &root = (*window)->_rootView;
        if (root->isHidden()) {
            continue;
        }
        // A copy: the view that answers may leave.
        const std::vector<std::shared_ptr<View>> front(root->subviews().rbegin(),
                                                       root->subviews().rend());
        for (const std::shared_ptr<View> &view : front) {
            if (!view->isHidden() && view->answerKey(key)) {
                return;
            }
        }
    }
    if (View *responder = keyTarget()._firstResponder) {
        responder->keyDown(key);
    }
}

void Window::handleText(std::string_view text) {
    // Text skips the answerKey pass and goes straight to the first responder, if any.
    if (View *responder = keyTarget()._firstResponder) {
        responder->insertText(text);
    }
}

void Window::handleWheel(Point location, double deltaX, double deltaY) {
    layOutShownWindows();
    const std::shared_ptr<View> &root = topmostVisible()._rootView;
    // Only the topmost visible layer is hit-tested; a miss drops the wheel event.
    if (View *view = root->hitTest(root->convertPointFrom(location, nullptr))) {
        view->scrollWheel(deltaX, deltaY);
    }
}

void Window::cancelAllTouches(double timestamp) {
    for (Window *window : shownWindows()) {
        window->cancelOwnTouches(timestamp);
    }
}

void Window::cancelOwnTouches(double timestamp) {
    // Sources are gathered first because takeTouches erases each cancelled touch from _touches.
    std::vector<TouchInput> inputs;
    for (const auto &[source, touch] : _touches) {
        inputs.push_back({source, touch->_location});
    }
    takeTouches(Touch::Phase::cancelled, inputs, timestamp);
}

// --- frames

void Window::removeDisplayLink(DisplayLink *link) {
    std::erase(_displayLinks, link);
}

bool Window::hasRunningDisplayLink() const {
    return std::any_of(_displayLinks.begin(), _displayLinks.end(),
                       [](const DisplayLink *link) { return !link->isPaused(); });
}

// A frame is wanted while any display link runs, or while any shown window needs display or has an
// animator in flight.
bool Window::wantsFrame() const {
    if (hasRunningDisplayLink()) {
        return true;
    }
    const std::vector<Window *> shown = shownWindows();
    return std::any_of(shown.begin(), shown.end(), [](const Window *window) {
        return window->_needsDisplay ||
               (window->_animator != nullptr && window->_animator->isAnimating());
    });
}

// Order of a frame: animations step to the clock, layout, display-link callbacks, layout again,
// then needsDisplay is cleared and the surface is composited and presented.
void Window::renderFrame(double timestamp) {
    ++_frameNumber;
    for (Window *window : shownWindows()) {
        if (window->_animator != nullptr) {
            window->_animator->step();
        }
    }
    layOutShownWindows();
    // A callback may remove links, its own included.
    for (DisplayLink *link : std::vector<DisplayLink *>(_displayLinks)) {
        // Skips a link removed by an earlier callback in this frame.
        if (std::find(_displayLinks.begin(), _displayLinks.end(), link) != _displayLinks.end()) {
            link->frame(timestamp);
        }
    }
    // What changed up to here is in this frame; what changes from here on asks for the next.
    layOutShownWindows();
    for (Window *window : shownWindows()) {
        window->_needsDisplay = false;
    }
    if (_surface) {
        _compositor.composite(*this, *_surface);
        if (Outcome<void> presented = _surface->present(); !presented) {
            systemLog(LogLevel::error, "a window frame was not presented: %s",
                      presented.error().c_str());
        }
        // Read by the pacer in frameTurn; 0 without a frame loop.
        _presentEnd = _frameLoop != nullptr ? _frameLoop->now() : 0;
    }
}

// Returns true only when a frame is still wanted and none is due later. Too early for the pacer,
// it sets a wake timer and draws nothing; after a frame whose next time is ahead, it sets the
// timer only while frames are still wanted.
bool Window::frameTurn() {
    if (!wantsFrame()) {
        return false;
    }
    const double start = _frameLoop->now();
    if (const std::optional<double> due = _pacer.nextFrame(); due && start < *due) {
        wakeForFrameAt(*due);
        return false;
    }
    renderFrame(start);
    const double next = _pacer.frameDone(start, _presentEnd);
    if (next > _frameLoop->now()) {
        if (wantsFrame()) {
            wakeForFrameAt(next);
        }
        return false;
    }
    return wantsFrame();
}

void Window::wakeForFrameAt(double time) {
    // The timer only ends the loop's wait; the turn it comes in draws the frame.
    _frameLoop->cancel(_wakeTimer);
    _wakeTimer = _frameLoop->callAfter(time - _frameLoop->now(), [] {});
}

// A surface reporting a refresh rate gets frames on loop turns paced to that rate; otherwise a
// timer at rate frames a second, which must be positive: 60 gives a 1/60 s interval.
void Window::startFrames(RunLoop &loop, double rate) {
    stopFrames();
    _frameLoop = &loop;
    _framesOnTurns = _surface && _surface->displayRefreshRate() > 0;
    if (_framesOnTurns) {
        _pacer = FramePacer(_surface->displayRefreshRate());
        _frameSource = loop.addTurnCallback([this] { return frameTurn(); });
    } else {
        assert(rate > 0);
        _frameSource = loop.callEvery(1 / rate, [this] { renderFrame(_frameLoop->now()); });
    }
}

void Window::stopFrames() {
    // A second call returns here, since _frameLoop is already null.
    if (_frameLoop == nullptr) {
        return;
    }
    if (_framesOnTurns) {
        _frameLoop->remove(_frameSource);
        _frameLoop->cancel(_wakeTimer);
    } else {
        _frameLoop->cancel(_frameSource);
    }
    _frameLoop = nullptr;
}

} // namespace platform::ui
