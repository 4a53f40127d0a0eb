// A platform view that hosts scene windows: registered under a handle for as long as it lives,
// it makes each window's OpenGL view at its own bounds, filling it and following its size.
// A tab puts it where its scene goes and adds its window with the handle in the transaction.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostView.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewRegistry.h"

#include <memory>

namespace vorlund::opengl {

class OpenGLHostViewImpl : public platform::ui::View, public OpenGLHostView {
public:
    // The views it makes observe the application's moves on the centre, which must outlive
    // them.
    static std::shared_ptr<OpenGLHostViewImpl> create(const platform::ui::Rect &frame,
                                                      platform::NotificationCenter &center);

    const OpenGLHostViewRegistry::Registration &registration() const { return _registration; }

    // An IPhoneOpenGLDriver at the host's bounds, added as its last subview.
    std::shared_ptr<OpenGLDriverView> createDriverView(const Reference &window,
                                                       OpenGLDevice &device) override;

    OpenGLHostViewImpl(const platform::ui::Rect &frame, platform::NotificationCenter &center);

private:
    platform::NotificationCenter &_center;
    OpenGLHostViewRegistry::Registration _registration;
};

} // namespace vorlund::opengl
