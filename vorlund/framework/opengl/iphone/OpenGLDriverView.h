// What the OpenGL device needs of the platform view that shows one window: its frame loop, its
// place in the view tree, the toolbar it mirrors and its generated-texture refresh states.
#pragma once

#include "vorlund/Reference.h"

namespace vorlund::opengl {

class OpenGLDriverView {
public:
    virtual ~OpenGLDriverView() = default;

    // The own Reference of the GLWindow the view shows.
    virtual const Reference &getWindowReference() const = 0;
    // Builds the framebuffer and draws at every display refresh from now on.
    virtual void startFrameLoop() = 0;
    // Stops drawing and deletes the framebuffer.
    virtual void stopFrameLoop() = 0;
    virtual void removeFromSuperview() = 0;
    // Hands the window's toolbar buttons, in tree order, to the toolbar of the hosting tab.
    virtual void updateToolbarButtons() = 0;
    // Makes the view draw the generated texture's content again at its next frame, when it has
    // drawn that texture before.
    virtual void refreshGenTexture(const Reference &texture) = 0;
};

} // namespace vorlund::opengl
