// The update listener of the instrument viewport that arranges the instrument in it: on each
// change it takes the arrangement of the viewport's shape, places the needle's square viewport
// and moves the container skin's view, head-up displays and controls to their places in that
// arrangement, from where the skin puts them upright.
#pragma once

#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/MViewportLayout.h"

class InstrumentArrangementLayout : public vorlund::opengl::MGLUpdateListener {
public:
    explicit InstrumentArrangementLayout(const vorlund::opengl::GLViewport &needleViewport);

    void objectChanged(vorlund::opengl::OpenGLDevice &device,
                       const vorlund::MetaObject &instrumentViewport,
                       const vorlund::MetaObject &oldViewport) override;
    void objectRemoved(vorlund::opengl::OpenGLDevice &, const vorlund::MetaObject &) override {}

private:
    vorlund::opengl::MViewportLayout _uprightNeedle;
    vorlund::opengl::MViewportLayout _wideNeedle;
};
