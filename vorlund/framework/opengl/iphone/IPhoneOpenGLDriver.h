// The platform view that shows one GLWindow: it draws with the context of the window it sits
// in, into a framebuffer whose colour buffer is the view's layer (with a 16-bit depth buffer
// when the device asks for one), runs a frame loop on a display link of that window, and at
// every refresh writes the window's pixel size into the store, draws the window under its
// tree-mirror node's lock and presents the result. It turns the touches on it into the touch
// records of the device's listeners, and hands the window's toolbar buttons to the toolbar of
// the tab it is shown in.
//
// The view is set up (setupGLES) when it joins a window: the window's context must be made
// current there. A view that could not be set up never starts its frame loop and says so in
// the log. The loop stops when the application enters the background and starts again before
// it returns to the foreground; a failed presentation stops it until then.
//
// Main thread only. Lock order inside a frame: the size write's store transaction first, then
// the window node, held through drawing, animation steps and presentation.
//
// Sections: set-up | framebuffer and layout | frame loop | toolbar | keyboard | touches
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLView.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/MPosInput.h"
#include "vorlund/framework/opengl/OpenGLDeviceContextMetaData.h"
#include "vorlund/framework/opengl/iphone/OpenGLDriverView.h"

#include <cstdint>
#include <memory>

namespace platform {
class GLSurface;
}
namespace platform::ui {
class ViewAnimator;
}

namespace vorlund::opengl {

class OpenGLDevice;

class IPhoneOpenGLDriver : public platform::ui::GLView, public OpenGLDriverView {
public:
    // Observes the application's moves to the background and the foreground on the centre,
    // which must outlive the view.
    explicit IPhoneOpenGLDriver(const platform::ui::Rect &frame,
                                platform::NotificationCenter &center);
    ~IPhoneOpenGLDriver() override;

    // Set by the device right after creation; the device outlives the view.
    void setDevice(OpenGLDevice *device) { _device = device; }
    void setWindowReference(const Reference &window) { _glWindowRef = window; }

    // --- set-up
    // Takes the window's context and makes it current; when that works, enables multiple
    // touches, takes the screen's scale as content scale and scale factor and centres the
    // content. False, changing nothing, when there is no context to make current.
    bool setupGLES();
    bool hasContext() const { return _context != nullptr; }

    // --- framebuffer and layout
    // True when the new framebuffer is complete.
    bool createFramebuffer();
    void destroyFramebuffer();
    int32_t backingWidth() const { return _backingWidth; }
    int32_t backingHeight() const { return _backingHeight; }
    // Writes the size into the window's object in the store through one single-object put,
    // which notifies (and so runs the layouts) only when the size changed. A window that is
    // no longer stored is left alone.
    static void setWindowSize(OpenGLDevice &device, const Reference &window, int32_t width,
                              int32_t height);

    // --- frame loop (OpenGLDriverView)
    const Reference &getWindowReference() const override { return _glWindowRef; }
    // Without a context it logs and starts nothing.
    void startFrameLoop() override;
    void stopFrameLoop() override;
    bool isFrameLoopRunning() const { return _displayLink != nullptr; }
    void removeFromSuperview() override { platform::ui::GLView::removeFromSuperview(); }
    void refreshGenTexture(const Reference &texture) override;
    // One frame, as the display link runs it.
    void drawView();
    const OpenGLDeviceContextMetaData &contextMetaData() const { return _contextMetaData; }

    // --- toolbar
    void updateToolbarButtons() override;

    // --- keyboard
    // Slides the view up by the height of a keyboard shown over its lower part, and back down,
    // easing out; the way up starts half a second late, when the keyboard has come up, the way
    // down at once. Nothing in the program shows one: there is no text field here to receive
    // typing.
    static constexpr double keyboardHeight = 216;
    void showKeyboard(platform::ui::ViewAnimator &animator);
    void hideKeyboard(platform::ui::ViewAnimator &animator);

    // --- touches
    void touchesBegan(const platform::ui::TouchList &touches) override;
    void touchesMoved(const platform::ui::TouchList &touches) override;
    void touchesEnded(const platform::ui::TouchList &touches) override;
    void touchesCancelled(const platform::ui::TouchList &touches) override;
    // The touches that are down, in the order they began.
    const MSimpleVector<MPosInput> &currentTouchPositions() const { return _currentTouchPositions; }

protected:
    void layoutSubviews() override;
    void willMoveToWindow(platform::ui::Window *window) override;
    void didMoveToWindow() override;

private:
    void handleEnterBackground() { stopFrameLoop(); }
    void handleEnterForeground() { startFrameLoop(); }
    // Removes the records of lifted touches and reports them.
    void clearTouches(const platform::ui::TouchList &touches);
    // Locks the window's node around the work on a new list of records and sends the event
    // when the list is not empty; touches on a window without node change nothing.
    template <class Work> void handleTouches(int32_t eventType, Work work);
    // A touch's location (or previous location) in window pixels.
    platform::ui::Point pixelLocation(const platform::ui::Touch &touch, bool previous) const;

    platform::NotificationCenter &_center;
    platform::NotificationCenter::ObserverToken _backgroundObserver;
    platform::NotificationCenter::ObserverToken _foregroundObserver;

    OpenGLDevice *_device = nullptr;
    Reference _glWindowRef;
    OpenGLDeviceContextMetaData _contextMetaData;
    int32_t _backingWidth = 0;
    int32_t _backingHeight = 0;
    // The next touch identifier: never reset, so identifiers are unique for the view's life.
    int32_t _currentTouchCount = 0;
    MSimpleVector<MPosInput> _currentTouchPositions;
    // The surface of the window the view was set up in; null while the view has no context.
    platform::GLSurface *_context = nullptr;
    // Null while the frame loop is stopped.
    std::unique_ptr<platform::ui::DisplayLink> _displayLink;
};

} // namespace vorlund::opengl
