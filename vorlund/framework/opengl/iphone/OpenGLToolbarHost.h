// A view above a scene window's OpenGL view that knows the toolbar of its tab: the content
// parent view of a tab implements it. The OpenGL view looks for the nearest one up its
// superview chain when it mirrors its window's toolbar buttons.
#pragma once

namespace vorlund::opengl {

class OpenGLToolbar;

class OpenGLToolbarHost {
public:
    virtual ~OpenGLToolbarHost() = default;

    // The tab's toolbar; null when the tab has no controller, no right bar button item or a
    // custom view there that is no toolbar.
    virtual OpenGLToolbar *toolbar() = 0;
};

} // namespace vorlund::opengl
