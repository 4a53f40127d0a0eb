// The platform parent view in which a tab shows its scene window. The tab registers it with the
// OpenGLHostViewRegistry and passes the handle it gets to the OpenGL device with the transaction
// that adds the window; the device asks the host for the window's view.
#pragma once

#include "vorlund/Reference.h"

#include <memory>

namespace vorlund::opengl {

class OpenGLDevice;
class OpenGLDriverView;

class OpenGLHostView {
public:
    virtual ~OpenGLHostView() = default;

    // A new view with the host's frame, added as the host's subview, that shows the window and
    // reaches the device (which outlives it). Its frame loop is not running yet.
    virtual std::shared_ptr<OpenGLDriverView> createDriverView(const Reference &window,
                                                               OpenGLDevice &device) = 0;
};

} // namespace vorlund::opengl
