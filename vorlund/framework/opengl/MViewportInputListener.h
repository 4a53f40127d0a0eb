// The listener of touches that begin inside one canvas (a window or a viewport). The device does
// not own it: whoever sets it removes it before it goes.
#pragma once

#include "vorlund/framework/opengl/MPosInput.h"

#include <cstdint>

namespace vorlund {
class MetaObject;
}

namespace vorlund::opengl {

class MViewportInputListener {
public:
    // The touch in window pixels and in the canvas's own pixels (origin at its top left).
    virtual void viewportTouched(const MetaObject &canvas, const MPosInput &windowTouch,
                                 const MPosInput &canvasTouch, const int32_t &eventType) = 0;

protected:
    ~MViewportInputListener() = default;
};

} // namespace vorlund::opengl
