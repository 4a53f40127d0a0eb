// The host view's registration and the views it makes.
#include "vorlund/framework/opengl/iphone/OpenGLHostViewImpl.h"

#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDriver.h"

namespace vorlund::opengl {

// The constructor does not register; only create does, since the registration needs the shared
// pointer.
OpenGLHostViewImpl::OpenGLHostViewImpl(const platform::ui::Rect &frame,
                                       platform::NotificationCenter &center)
    : View(frame), _center(center) {}

std::shared_ptr<OpenGLHostViewImpl>
OpenGLHostViewImpl::create(const platform::ui::Rect &frame, platform::NotificationCenter &center) {
    auto host = std::make_shared<OpenGLHostViewImpl>(frame, center);
    // The registration lasts as long as the host, so the handle stops resolving when the host
    // goes.
    host->_registration = OpenGLHostViewRegistry::Registration(host);
    return host;
}

std::shared_ptr<OpenGLDriverView> OpenGLHostViewImpl::createDriverView(const Reference &window,
                                                                       OpenGLDevice &device) {
    // The view fills the host's bounds; its frame loop is left for the caller to start.
    auto view = std::make_shared<IPhoneOpenGLDriver>(bounds(), _center);
    view->setDevice(&device);
    view->setWindowReference(window);
    addSubview(view);
    return view;
}

} // namespace vorlund::opengl
