// A window: the root of a view tree, as large as the window, with the surface its frames go to
// (an SDL window or an offscreen framebuffer; none for trees that are never drawn), its display
// links, and the touches that are down on it.
//
// Each frame lays out what asked for layout, fires the display links (the views draw their
// layers there), lays out again what they changed, composites the tree onto the surface and
// presents it. A native surface draws a frame only when something asks for one: a view whose
// drawing changed marks its window (View::setNeedsDisplay), and display links and view
// animations want a frame at every refresh; a window where nothing changes draws nothing. Its
// frames follow the display's refresh, never more often than its refresh rate, whether or not
// presenting waits for the refresh (FramePacer). An offscreen surface is driven by the run loop
// at a fixed rate or stepped by tests.
//
// Touches arrive as window points from the input (SdlInput) or from tests. Each touch goes to
// the view hit when it began, for its whole life, in batches grouped by view. What asked for
// layout is laid out first, as a frame would lay it out: a view shown since the last frame (an
// alert, a pushed screen) takes a touch that comes before the next one.
//
// Windows without a surface of their own (an alert's, the status bar's) show as layers of the
// application's native window, in the order of their levels (Application keeps the list): the
// native window's frames lay them out, step their animations and draw them with its own tree.
//
// Main thread only.
#pragma once

#include "platform/gl/GLSurface.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/FramePacer.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Size.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class RunLoop;
}

namespace platform::ui {

class DisplayLink;
class Screen;
class StatusBar;
class ViewAnimator;
class ViewController;

// The surface pixels a size in points takes at the scale (pixels per point), rounded up so that
// the points fit whole.
SurfaceSize pixelSizeOf(Size points, double scale);

class Window {
public:
    // One finger (or the mouse) in one input callback: who it is (any number stable for the
    // life of the touch) and where it is, in window points.
    struct TouchInput {
        std::uint64_t source;
        Point location;
    };

    // surface may be null. scale is the pixels of the surface per point.
    Window(Size size, double scale, std::unique_ptr<GLSurface> surface);
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    // Stops the frames, cancels the touches that are down, and lets the views leave the window
    // while its context still exists.
    ~Window();

    // The root view holds the whole interface, the status bar included: its bounds are the
    // interface's size, turned with it (below, orientation).
    const std::shared_ptr<View> &rootView() const { return _rootView; }
    // The window's own size in points, as the surface has it whatever the interface's turn.
    Size size() const { return _size; }
    double scale() const { return _scale; }
    // The interface is laid out for the size (the root view's subviews follow by their masks),
    // never turned by it, and the surface follows in pixels.
    void setSize(Size size);
    // The smallest size the interface can be laid out in: a smaller one asked for, by the
    // user's resize of the window too, is held at it, and the window system is told.
    void setMinimumSize(Size size);
    Size minimumSize() const { return _minimumSize; }
    GLSurface *surface() const { return _surface.get(); }

    // The controller whose view fills the window. The new one appears, the one before
    // disappears and leaves.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    ViewController *rootViewController() const { return _rootViewController.get(); }
    // Adds the view in front of the window's others and behind the status bar (a presented
    // screen, the root controller's view).
    void addViewInFront(const std::shared_ptr<View> &view);

    // --- status bar
    // The strip along the window's top, kept in front of the views that come later; navigation
    // bars that reach up to it start below it while it shows (setStatusBarHidden lays them out
    // again).
    void setStatusBar(std::shared_ptr<StatusBar> bar);
    // How far down from the window's top the shown status bar reaches; 0 without one or while
    // it is hidden.
    double statusBarInset() const;
    // The containers that follow the status bar lay out again before the next frame.
    void statusBarDidChange();

    // --- orientation
    // From this system version on, windows turn with the interface (below); before it only the
    // root controller's view turns in the window, with the status bar along its top.
    static constexpr double windowsTurnFromVersion = 8;
    static bool windowsTurn();
    // The window's shape decides the layout and only the device's turning turns the interface
    // (WindowOrientation.h). The interface takes the device's orientation when the root
    // controller allows it, from the moment the controller is set; a change of the window's
    // shape makes it upright in the new shape whatever the controller allows, and holds the
    // screen's device the way the window then shows it. An interface the window's shape does
    // not show upright (a landscape in a tall window, upside down) turns within the window as
    // a whole: the root view, with the status bar, the root controller's view and what it
    // presents, fills the window turned, and the windows shown as layers of this one turn with
    // it. Before the version that turns windows, the root controller's view and the status bar
    // turn instead.
    InterfaceOrientation interfaceOrientation() const { return _interfaceOrientation; }
    // Where the device orientation comes from; none: the device is held as the window shows
    // the interface upright.
    void setScreen(Screen *screen) { _screen = screen; }
    // Rotates the interface when the device's orientation or the root controller's answer
    // asks for another one: the root controller and those it shows hear will-rotate, then
    // will-animate inside the animation (on the window's animator, when it has one) and
    // did-rotate when it ends.
    void attemptRotationToDeviceOrientation();
    static constexpr double rotationDuration = 0.3;

    // The view animations of the window's views: stepped at the start of every frame, and
    // frames keep coming while one runs. None: changes show at once.
    void setAnimator(ViewAnimator *animator) { _animator = animator; }
    ViewAnimator *animator() const { return _animator; }

    // --- layers of one native window
    // The windows this one's surface shows, from the bottom up, itself among them, and the
    // key one among them (none: this one). A touch that begins goes to the topmost of them
    // whose root view shows, keys and text to the key one; the others take this window's size.
    // Empty: this window alone. Each must be taken out (a new list) before it goes.
    void setLayers(std::vector<Window *> bottomUp, Window *key);
    // The windows drawn in this one's frames, from the bottom up.
    std::vector<Window *> shownWindows() const;

    // --- touches
    // Began, moved, ended or cancelled touches of one input callback. A source that began
    // already, or one that never began, is ignored for began and for the others respectively.
    void handleTouches(Touch::Phase phase, const std::vector<TouchInput> &inputs, double timestamp);
    // --- keys and text
    // The view that takes them (View::becomeFirstResponder), or null.
    View *firstResponder() const { return _firstResponder; }
    // Told whenever a view starts or stops taking text, so that the input method can follow.
    void setOnTextInput(std::function<void(bool taking)> handler) {
        _onTextInput = std::move(handler);
    }
    // A key goes first to the views over the whole of the shown windows, the frontmost first
    // (View::answerKey), then to the first responder.
    void handleKey(Key key);
    void handleText(std::string_view text);

    // A turn of the wheel with the pointer at location (window points), for the view there.
    void handleWheel(Point location, double deltaX, double deltaY);
    // Every touch that is down is cancelled (focus lost, the application left the foreground),
    // in the layers too.
    void cancelAllTouches(double timestamp);
    std::size_t touchCount() const { return _touches.size(); }

    // --- frames
    // One frame, as described at the top; timestamp is what the display links see.
    void renderFrame(double timestamp);
    // Whether any display link is running.
    bool hasRunningDisplayLink() const;
    // Asks for a frame: something the window shows changed (views call it through
    // View::setNeedsDisplay), or the window was exposed or resized. A window shown as a layer
    // of another one asks that one's frames.
    void setNeedsDisplay() { _needsDisplay = true; }
    // Whether a frame is asked for, by a mark, a running display link or a view animation, in
    // this window or the windows it shows.
    bool wantsFrame() const;
    // Frames from the run loop. On a surface with a display: at a turn where a frame is wanted
    // and the pacing allows one. Offscreen: rate times a second.
    void startFrames(RunLoop &loop, double rate = 60);
    void stopFrames();

private:
    friend class DisplayLink;
    friend class View;
    void setFirstResponder(View *view);
    // The touches of this window alone, as handleTouches describes.
    void takeTouches(Touch::Phase phase, const std::vector<TouchInput> &inputs, double timestamp);
    void cancelOwnTouches(double timestamp);
    // The topmost shown window whose root view shows (this one when none does).
    Window &topmostVisible();
    // Lays out what asked for layout in the windows this one shows, so that input finds the
    // views where the next frame shows them, also when no frame came since they changed.
    void layOutShownWindows();
    Window &keyTarget() { return _keyLayer != nullptr ? *_keyLayer : *this; }
    // The orientation the device asks for among those the root controller allows.
    InterfaceOrientation deviceOrientationAllowed() const;
    // Turns the interface to the target: the root controller hears the steps, animated when
    // asked and the window has an animator.
    void rotateTo(InterfaceOrientation target, bool animated);
    // The window took another shape: the interface upright in it, the device held so.
    void followShapeChange();
    // Sizes and turns the root view for the interface orientation, and the layers' with it,
    // the root controller's view filling it; or, where windows do not turn, that view alone.
    void placeInterface();
    // The status bar along the top of the interface, turned as it is.
    void placeStatusBar();
    void addDisplayLink(DisplayLink *link) { _displayLinks.push_back(link); }
    // The frame loop's turn on a surface with a display: a frame when one is wanted and due.
    // True when another is due at once.
    bool frameTurn();
    // Wakes the frame loop when the pacing lets the next frame begin.
    void wakeForFrameAt(double time);
    void removeDisplayLink(DisplayLink *link);

    struct TouchGroup {
        View *view;
        TouchList touches;
    };
    static std::vector<TouchGroup> groupByView(const std::vector<std::shared_ptr<Touch>> &touches);
    void deliver(Touch::Phase phase, const std::vector<std::shared_ptr<Touch>> &touches);
    bool viewTakesAnotherTouch(const View &view) const;

    double _scale;
    Size _size;
    Size _minimumSize;
    std::shared_ptr<View> _rootView;
    std::unique_ptr<GLSurface> _surface;
    std::shared_ptr<ViewController> _rootViewController;
    std::shared_ptr<StatusBar> _statusBar;
    Compositor _compositor;
    std::map<std::uint64_t, std::shared_ptr<Touch>> _touches;
    std::vector<DisplayLink *> _displayLinks;
    std::uint64_t _frameNumber = 0;
    bool _needsDisplay = true;
    ViewAnimator *_animator = nullptr;
    View *_firstResponder = nullptr;
    std::function<void(bool)> _onTextInput;
    Screen *_screen = nullptr;
    InterfaceOrientation _interfaceOrientation = InterfaceOrientation::portrait;
    std::vector<Window *> _layers;
    Window *_keyLayer = nullptr;
    RunLoop *_frameLoop = nullptr;
    std::uint64_t _frameSource = 0; // the run loop's turn callback or timer
    bool _framesOnTurns = false;    // a turn callback rather than a timer
    FramePacer _pacer;
    std::uint64_t _wakeTimer = 0;
    // When the last frame's present ended, on the frame loop's clock.
    double _presentEnd = 0;
};

} // namespace platform::ui
