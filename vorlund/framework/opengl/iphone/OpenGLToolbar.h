// The toolbar of a tab that shows a scene window: it shows the window's toolbar buttons as its
// items. The shell's toolbar implements it; the window's OpenGL view hands it the buttons.
#pragma once

#include "vorlund/MSimpleVector.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"

namespace vorlund::opengl {

class OpenGLToolbar {
public:
    virtual ~OpenGLToolbar() = default;

    // Replaces the toolbar's items by copies of the buttons, in order; the caller keeps the
    // list. Callable from any thread.
    virtual void setTooltipItems(const MSimpleVector<GLToolbarButton> *buttons) = 0;
};

} // namespace vorlund::opengl
