// The scene window's OpenGL view: set-up, framebuffer, frame loop, toolbar and touches.
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDriver.h"

#include "platform/foundation/ApplicationState.h"
#include "platform/gl/SdlGLSetup.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/MMultiTouchInputListener.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbar.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbarHost.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <cassert>

namespace vorlund::opengl {

using platform::ApplicationState;
using platform::LogLevel;
using platform::systemLog;
using platform::ui::ContentMode;
using platform::ui::Point;
using platform::ui::Touch;
using platform::ui::TouchList;

namespace {

// The refresh state that has the renderer draw a generated texture once more.
constexpr int genTextureRefreshOnce = 1;

} // namespace

// Both observers capture this, so the destructor removes their tokens before the view goes; until
// then every background notification stops the frame loop and every foreground one starts it.
IPhoneOpenGLDriver::IPhoneOpenGLDriver(const platform::ui::Rect &frame,
                                       platform::NotificationCenter &center)
    : GLView(frame), _center(center) {
    _backgroundObserver = _center.addObserver(ApplicationState::didEnterBackgroundNotification,
                                              [this](const auto &) { handleEnterBackground(); });
    _foregroundObserver = _center.addObserver(ApplicationState::willEnterForegroundNotification,
                                              [this](const auto &) { handleEnterForeground(); });
}

// The observers go first, so no notification can restart the loop while the view is torn down;
// then the display link, whose callback captures this, is destroyed.
IPhoneOpenGLDriver::~IPhoneOpenGLDriver() {
    _center.removeObserver(_backgroundObserver);
    _center.removeObserver(_foregroundObserver);
    _displayLink.reset();
}

// ---- set-up -------------------------------------------------------------------------------------

bool IPhoneOpenGLDriver::setupGLES() {
    // The view follows its host's size, and each resize reaches layoutSubviews, which rebuilds the
    // framebuffer when the pixel size changed.
    setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
    setLayerOpaque(true);
    // Cleared before any check, so each failure return leaves the view without a context:
    // hasContext is false and startFrameLoop refuses to start.
    _context = nullptr;
    platform::ui::Window *const host = window();
    if (host == nullptr || host->surface() == nullptr) {
        systemLog(LogLevel::error, "the OpenGL view of a window has no rendering context");
        return false;
    }
    // makeCurrent reports failure as an Outcome whose error text goes into the log.
    if (platform::Outcome<void> current = host->surface()->makeCurrent(); !current) {
        systemLog(LogLevel::error, "the OpenGL view's rendering context cannot be made current: %s",
                  current.error().c_str());
        return false;
    }
    // The surface belongs to the window, not to the view; willMoveToWindow releases what the view
    // made in it and clears this pointer.
    _context = host->surface();
    setMultipleTouchEnabled(true);
    // The window's scale becomes both content scale and draw scale factor: at scale 2 the factor
    // is {2, 2}.
    setContentScaleFactor(host->scale());
    const auto scale = static_cast<float>(contentScaleFactor());
    _contextMetaData.scaleFactor = {scale, scale};
    // Generated textures and mipmaps need the context's extension functions.
    _contextMetaData.glExtensions = GLExtensionFunctions::load(platform::sdlgl::procAddress);
    // With centre, drawView computes offsets instead of a viewport scale.
    setContentMode(ContentMode::centre);
    return true;
}

// Order matters: the loop stops before the objects go, so no frame draws with released textures,
// and the context is cleared last, so nothing draws into the old window afterwards.
void IPhoneOpenGLDriver::willMoveToWindow(platform::ui::Window *window) {
    // The display link, the framebuffer and the textures belong to the window the view leaves,
    // whose context outlives the view: what the view made there goes with it.
    stopFrameLoop();
    // The device's objects are released only when the old context can be made current, so the
    // deletions reach the context that made them.
    if (_context != nullptr && _context->makeCurrent()) {
        OpenGLDevice::releaseContextObjects(_contextMetaData);
    }
    // Cleared even when the release did not run; didMoveToWindow sets the view up again in the new
    // window.
    _context = nullptr;
    GLView::willMoveToWindow(window);
}

void IPhoneOpenGLDriver::didMoveToWindow() {
    // A null window means the view has left the tree; setup only runs on joining one, and it does
    // not start the frame loop.
    if (window() != nullptr) {
        setupGLES();
    }
}

// ---- framebuffer and layout ---------------------------------------------------------------------

bool IPhoneOpenGLDriver::createFramebuffer() {
    // A depth buffer is requested only when a device is set and it enables one.
    const bool complete =
        GLView::createFramebuffer(_device != nullptr && _device->isDepthBufferEnabled());
    // The backing size is taken from the framebuffer actually made, and layoutSubviews compares it
    // with the view's pixel size.
    _backingWidth = framebufferWidth();
    _backingHeight = framebufferHeight();
    // The device draws into the framebuffer named here; destroyFramebuffer sets it back to 0.
    _contextMetaData.viewFramebuffer = framebufferName();
    return complete;
}

void IPhoneOpenGLDriver::destroyFramebuffer() {
    GLView::destroyFramebuffer();
    _contextMetaData.viewFramebuffer = 0;
}

void IPhoneOpenGLDriver::setWindowSize(OpenGLDevice &device, const Reference &window, int32_t width,
                                       int32_t height) {
    const MSimpleSharedPointer<MetaObjectStore> store = device.getStore();
    // With no store, or when the reference no longer names a GLWindow, nothing is written.
    if (!store) {
        return;
    }
    const MetaObjectStore::ObjectHandle object = store->get(window);
    auto *const stored = dynamic_cast<GLWindow *>(object.get());
    if (stored == nullptr) {
        return;
    }
    stored->width = width;
    stored->height = height;
    // The object is changed in place, then put back so that the store sees the new size.
    store->put(object);
}

// Pixel size is points times scale: a frame of 320 by 480 points at scale 2 gives 640 by 960.
void IPhoneOpenGLDriver::layoutSubviews() {
    GLView::layoutSubviews();
    // Without a device or a context there is no framebuffer to fit and no store to tell.
    if (_device == nullptr || _context == nullptr) {
        return;
    }
    const double scale = contentScaleFactor();
    const double width = frame().size.width * scale;
    const double height = frame().size.height * scale;
    // Same size: the framebuffer stays and only the store hears the size.
    if (_backingWidth == width && _backingHeight == height) {
        setWindowSize(*_device, _glWindowRef, static_cast<int32_t>(width),
                      static_cast<int32_t>(height));
        return;
    }
    // The old framebuffer goes before the new size reaches the store; createFramebuffer then
    // replaces the backing size with the one the framebuffer actually got.
    destroyFramebuffer();
    _backingWidth = static_cast<int32_t>(width);
    _backingHeight = static_cast<int32_t>(height);
    setWindowSize(*_device, _glWindowRef, _backingWidth, _backingHeight);
    createFramebuffer();
}

// ---- frame loop ---------------------------------------------------------------------------------

void IPhoneOpenGLDriver::startFrameLoop() {
    // Starting twice does nothing, so a foreground notification after an explicit start makes no
    // second display link.
    if (_displayLink) {
        return;
    }
    if (_context == nullptr) {
        systemLog(LogLevel::error,
                  "the OpenGL view has no rendering context; its frame loop does not start");
        return;
    }
    // The framebuffer exists before the display link, so its first callback already has one to
    // draw into.
    createFramebuffer();
    // A non-null context is only set by setupGLES, which checks for a window, and is cleared
    // whenever the view leaves one.
    _displayLink = std::make_unique<platform::ui::DisplayLink>(
        *window(), [this](platform::ui::DisplayLink &) { drawView(); });
    // An interval of 1 draws at every display refresh.
    _displayLink->setFrameInterval(1);
}

// Can be called while stopped; then only the framebuffer deletion runs.
void IPhoneOpenGLDriver::stopFrameLoop() {
    if (_displayLink) {
        _displayLink->invalidate();
    }
    _displayLink.reset();
    destroyFramebuffer();
}

void IPhoneOpenGLDriver::refreshGenTexture(const Reference &texture) {
    // Only textures already in the refresh map, that is drawn before, are marked; any other
    // reference is ignored.
    if (int *state = _contextMetaData.genTextureRef2RefreshState.findValue(texture)) {
        *state = genTextureRefreshOnce;
    }
}

void IPhoneOpenGLDriver::drawView() {
    assert(_device != nullptr);
    // The size the window shows now: during an animated resize, the one on its way.
    const platform::ui::Size visible = presentedFrame().size;
    const double scale = contentScaleFactor();
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    switch (contentMode()) {
    // The viewport scale is backing over visible pixels: a 640-pixel backing shown at 300 points
    // and scale 2 gives 640 / 600, about 1.067.
    case ContentMode::scaleToFill:
    case ContentMode::redraw:
        _contextMetaData.viewportScaleFactor = {
            static_cast<float>(_backingWidth / (visible.width * scale)),
            static_cast<float>(_backingHeight / (visible.height * scale))};
        break;
    // The offsets are half the difference, y negated: backing 640 by 960 shown as 300 by 450
    // points at scale 2 gives offsetX (640 - 600) * 0.5 = 20 and offsetY (960 - 900) * -0.5 = -30.
    case ContentMode::centre:
        offsetX = static_cast<int32_t>((_backingWidth - visible.width * scale) * 0.5);
        offsetY = static_cast<int32_t>((_backingHeight - visible.height * scale) * -0.5);
        break;
    // Other modes draw with no offset and keep the viewport scale last set.
    default:
        break;
    }
    // Layout that a new size triggers runs here, inside the store's notification, before any
    // node is locked.
    setWindowSize(*_device, _glWindowRef, static_cast<int32_t>(visible.width * scale),
                  static_cast<int32_t>(visible.height * scale));

    const MSimpleSharedPointer<MetaStoreStruct> mirror = _device->getStoreStruct();
    // Without a tree mirror or a node for the window the frame is skipped; the loop keeps running.
    const MetaStoreStruct::NodeHandle node = mirror ? mirror->getNode(_glWindowRef) : nullptr;
    if (!node) {
        return;
    }
    // Read after the lock's scope ends, so stopping the loop and deleting the framebuffer happen
    // with the node unlocked.
    bool presented = true;
    {
        MThreadMutexLock lock(node->mutex);
        const MSimpleSharedPointer<MetaObject> window = node->object;
        // The layer's opacity follows the window's opaque flag and is set only when they differ.
        if (const auto *glWindow = dynamic_cast<const GLWindow *>(window.get());
            glWindow != nullptr && glWindow->opaque != isLayerOpaque()) {
            setLayerOpaque(glWindow->opaque);
        }
        // A frame whose context cannot be made current is dropped without stopping the loop; the
        // next refresh tries again.
        if (platform::Outcome<void> current = makeContextCurrent(); !current) {
            return;
        }
        bindFramebuffer();
        _device->drawWindow(_device->getContext(), _contextMetaData, *window, node, offsetX,
                            offsetY);
        // A failed presentation stops the loop below, and it stays stopped until the next
        // foreground notification or explicit start.
        presented = static_cast<bool>(present());
    }
    if (!presented) {
        stopFrameLoop();
    }
}

// ---- toolbar ------------------------------------------------------------------------------------

void IPhoneOpenGLDriver::updateToolbarButtons() {
    OpenGLToolbarHost *host = nullptr;
    // The search starts at the grandparent, skipping the direct superview (the host view that made
    // this one), and takes the first OpenGLToolbarHost above it.
    for (platform::ui::View *ancestor = superview() ? superview()->superview() : nullptr;
         ancestor != nullptr && host == nullptr; ancestor = ancestor->superview()) {
        host = dynamic_cast<OpenGLToolbarHost *>(ancestor);
    }
    OpenGLToolbar *const toolbar = host ? host->toolbar() : nullptr;
    if (toolbar == nullptr || _device == nullptr) {
        return;
    }
    const MSimpleSharedPointer<MetaStoreStruct> mirror = _device->getStoreStruct();
    const MetaStoreStruct::NodeHandle node = mirror ? mirror->getNode(_glWindowRef) : nullptr;
    if (!node) {
        return;
    }
    // Only direct children of type GLToolbarButton are taken, copied in child order; deeper
    // descendants are not.
    MSimpleVector<GLToolbarButton> buttons;
    for (const MetaStoreStruct::NodeHandle &child : *node->children) {
        if (child->object->getReference().sameType(GLDrawModelVocabulary::GLToolbarButton::type)) {
            buttons.append(dynamic_cast<const GLToolbarButton &>(*child->object));
        }
    }
    toolbar->setTooltipItems(&buttons);
}

// ---- keyboard ----------------------------------------------------------------------------------

namespace {

// The keyboard comes up only after a moment, so the slide waits for it.
constexpr double keyboardShowDelay = 0.5;

// Only the frame's y changes; starting from the current state lets a hide that comes during a show
// turn back from where the view is.
void slideTo(platform::ui::View &view, double y, double delay,
             platform::ui::ViewAnimator &animator) {
    platform::ui::Rect target = view.frame();
    target.origin.y = y;
    platform::ui::ViewAnimator::Options options;
    options.curve = platform::ui::ViewAnimator::Curve::easeOut;
    options.beginFromCurrentState = true;
    options.delay = delay;
    animator.animate(options, [&] { view.setFrame(target); });
}

} // namespace

void IPhoneOpenGLDriver::showKeyboard(platform::ui::ViewAnimator &animator) {
    // A y of -216 moves the whole view up by the keyboard's height, half a second late.
    slideTo(*this, -keyboardHeight, keyboardShowDelay, animator);
}

void IPhoneOpenGLDriver::hideKeyboard(platform::ui::ViewAnimator &animator) {
    slideTo(*this, 0, 0, animator);
}

// ---- touches ------------------------------------------------------------------------------------

Point IPhoneOpenGLDriver::pixelLocation(const Touch &touch, bool previous) const {
    // Locations are in the superview's points, times scale: (100, 50) at scale 2 gives (200, 100).
    const Point point =
        previous ? touch.previousLocationInView(superview()) : touch.locationInView(superview());
    const double scale = contentScaleFactor();
    return {point.x * scale, point.y * scale};
}

template <class Work> void IPhoneOpenGLDriver::handleTouches(int32_t eventType, Work work) {
    if (_device == nullptr) {
        return;
    }
    const MSimpleSharedPointer<MetaStoreStruct> mirror = _device->getStoreStruct();
    const MetaStoreStruct::NodeHandle node = mirror ? mirror->getNode(_glWindowRef) : nullptr;
    if (!node) {
        return;
    }
    // The node stays locked through building the records and firing the events.
    MThreadMutexLock lock(node->mutex);
    const MSimpleSharedPointer<MetaObject> window = node->object;
    MSimpleVector<MPosInput> records;
    work(records);
    // No records, no event: a moved touch that matches no stored position reports nothing.
    if (records.empty()) {
        return;
    }
    // The count is taken after the work, so it includes touches that just began and excludes those
    // just lifted.
    const auto count = static_cast<int32_t>(_currentTouchPositions.size());
    _device->fireMultiTouchEvent(*window, records, eventType, count);
    // Only beginning touches also go to the viewport, one call per record.
    if (eventType == MMultiTouchInputListener::touchesBegan) {
        for (const MPosInput &record : records) {
            _device->fireViewportTouch(*window, record, eventType);
        }
    }
}

namespace {

bool at(const MPosInput &record, Point point) {
    // Both sides pass through the same float conversion, so a position stored from pixelLocation
    // equals the previous location the next event reports for that touch.
    return record.x == static_cast<float>(point.x) && record.y == static_cast<float>(point.y);
}

} // namespace

void IPhoneOpenGLDriver::touchesBegan(const TouchList &touches) {
    handleTouches(MMultiTouchInputListener::touchesBegan, [&](MSimpleVector<MPosInput> &records) {
        for (const Touch *touch : touches) {
            const Point location = pixelLocation(*touch, false);
            MPosInput record;
            record.x = static_cast<float>(location.x);
            record.y = static_cast<float>(location.y);
            // Two touches beginning after three earlier ones get identifiers 3 and 4.
            record.touchId = _currentTouchCount++;
            records.append(record);
            _currentTouchPositions.append(record);
        }
    });
}

void IPhoneOpenGLDriver::touchesMoved(const TouchList &touches) {
    handleTouches(MMultiTouchInputListener::touchesMoved, [&](MSimpleVector<MPosInput> &records) {
        for (const Touch *touch : touches) {
            const Point location = pixelLocation(*touch, false);
            const Point previous = pixelLocation(*touch, true);
            // Every stored record at the previous position moves, so two records at one position
            // both follow the touch and both are reported.
            for (MPosInput &record : _currentTouchPositions) {
                if (at(record, previous)) {
                    record.previousX = record.x;
                    record.previousY = record.y;
                    record.x = static_cast<float>(location.x);
                    record.y = static_cast<float>(location.y);
                    records.append(record);
                }
            }
        }
    });
}

void IPhoneOpenGLDriver::touchesEnded(const TouchList &touches) {
    // Ended and cancelled touches are reported alike, both as touchesEnded.
    clearTouches(touches);
}

void IPhoneOpenGLDriver::touchesCancelled(const TouchList &touches) {
    clearTouches(touches);
}

void IPhoneOpenGLDriver::clearTouches(const TouchList &touches) {
    handleTouches(MMultiTouchInputListener::touchesEnded, [&](MSimpleVector<MPosInput> &records) {
        for (const Touch *touch : touches) {
            const Point location = pixelLocation(*touch, false);
            const Point previous = pixelLocation(*touch, true);
            // Walking backwards keeps erase from shifting unvisited records: with three records
            // the indices run 2, 1, 0, and the unsigned index stops after 0.
            for (uint32_t index = _currentTouchPositions.size(); index-- > 0;) {
                // Copied, not referenced, because the erase below removes the element.
                const MPosInput record = _currentTouchPositions[index];
                // A record matches by either location, since a lifting touch may have moved in the
                // same event.
                if (at(record, previous) || at(record, location)) {
                    _currentTouchPositions.erase(index);
                    records.append(record);
                }
            }
        }
    });
}

} // namespace vorlund::opengl
