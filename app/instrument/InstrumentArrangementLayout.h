// The update listener of the instrument viewport that arranges the instrument in it: on each
// change it takes the arrangement of the viewport's shape, places the needle's square viewport
// and moves the container skin's view, head-up displays and controls to their places in that
// arrangement, from where the skin puts them upright.
#pragma once

#include "app/instrument/InstrumentArrangement.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/MViewportLayout.h"

#include <optional>
#include <utility>
#include <vector>

class InstrumentArrangementLayout : public vorlund::opengl::MGLUpdateListener {
public:
    explicit InstrumentArrangementLayout(const vorlund::opengl::GLViewport &needleViewport);

    void objectChanged(vorlund::opengl::OpenGLDevice &device,
                       const vorlund::MetaObject &instrumentViewport,
                       const vorlund::MetaObject &oldViewport) override;
    void objectRemoved(vorlund::opengl::OpenGLDevice &, const vorlund::MetaObject &) override {}

private:
    // A part of the skin that moves with the arrangement.
    struct MovingPart {
        vorlund::Reference component;
        // Which of the arrangement's offsets moves it.
        std::pair<float, float> InstrumentArrangement::*offset;
        // Where the skin put it, taken when it is first found. The layout moves the live
        // object, which is the one the store reads its copies from, so the skin's own place
        // is known only from before the first move.
        std::optional<std::pair<float, float>> upright;
    };

    void move(vorlund::opengl::OpenGLDevice &device, MovingPart &part,
              const InstrumentArrangement &arrangement);

    vorlund::opengl::MViewportLayout _uprightNeedle;
    vorlund::opengl::MViewportLayout _wideNeedle;
    std::vector<MovingPart> _parts;
};
