// The content view of a sensor tab. At its first layout it puts a new scene window into the
// OpenGL store, in a transaction that names the host view in which the window's OpenGL view is
// to live, asks its delegate for the application of that window and starts it; destroy (or the
// view's end) removes the window again, which ends the application. Main thread only.
#pragma once

#include "app/tabs/MApplicationViewDelegate.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/ui/View.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewImpl.h"
#include "vorlund/framework/widgets/MApplication.h"

#include <memory>

namespace platform::ui {
class Screen;
}

class ApplicationView : public platform::ui::View {
public:
    // Fills its superview (flexible width and height), scaled to fill, opaque application.
    explicit ApplicationView(const platform::ui::Rect &frame = {});
    // Ends the scene, as destroy does.
    ~ApplicationView() override;

    std::shared_ptr<MApplicationViewDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<MApplicationViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    bool opaqueApplication() const { return _opaqueApplication; }
    void setOpaqueApplication(bool opaque) { _opaqueApplication = opaque; }
    // The window this view put into the store; set while the view owns one.
    const vorlund::Reference &glWindowRef() const { return _glWindowRef; }
    // The host view of the window's OpenGL view: the first subview, from the first layout
    // until destroy.
    const std::shared_ptr<vorlund::opengl::OpenGLHostViewImpl> &parentView() const {
        return _parentView;
    }
    // The application made for the window (not owned; it ends with the window).
    vorlund::MApplication *mApplication() const { return _mApplication; }

    // Removes the window, when the view owns one, and lets the host view go.
    void destroy();

    // The pixel density a scene window gets (pixels per inch): 132 a point on a tablet; on a
    // phone 163 a point below a portrait screen width of 414 points, else 153.872.
    static float screenDensity(platform::DeviceIdiom idiom, const platform::ui::Screen *screen);

protected:
    void layoutSubviews() override;

private:
    // The first layout: the host view, the window, the application.
    void createWindowAndApplication();

    std::weak_ptr<MApplicationViewDelegate> _delegate;
    bool _opaqueApplication = true;
    vorlund::Reference _glWindowRef;
    std::shared_ptr<vorlund::opengl::OpenGLHostViewImpl> _parentView;
    vorlund::MApplication *_mApplication = nullptr;
};
