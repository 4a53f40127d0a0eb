// The update listener of the instrument's canvas that places the instrument viewport in the
// proportions of the arrangement that shows it larger there: upright in a tall canvas, wide
// (controls beside the needle) in a turned one. Centred, as large as the canvas allows.
#pragma once

#include "vorlund/framework/opengl/MViewportLayout.h"

class InstrumentViewportLayout : public vorlund::opengl::MGLUpdateListener {
public:
    explicit InstrumentViewportLayout(const vorlund::opengl::GLViewport &viewport);

    void objectChanged(vorlund::opengl::OpenGLDevice &device, const vorlund::MetaObject &canvas,
                       const vorlund::MetaObject &oldCanvas) override;
    void objectRemoved(vorlund::opengl::OpenGLDevice &, const vorlund::MetaObject &) override {}

private:
    vorlund::opengl::MViewportLayout _upright;
    vorlund::opengl::MViewportLayout _wide;
};
