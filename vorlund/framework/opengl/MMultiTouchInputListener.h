// The touch listener of one window: every batch of touches that begin, move or end on it.
#pragma once

#include "vorlund/MSimpleVector.h"
#include "vorlund/framework/opengl/MPosInput.h"

#include <cstdint>

namespace vorlund {
class MetaObject;
}

namespace vorlund::opengl {

class MMultiTouchInputListener {
public:
    // Event types.
    static constexpr int32_t touchesBegan = 16;
    static constexpr int32_t touchesMoved = 32;
    static constexpr int32_t touchesEnded = 64; // ended or cancelled

    virtual ~MMultiTouchInputListener() = default;

    // The touches of this event and how many touches are down after it; runs on the main
    // thread under the device's touch-listener mutex.
    virtual void multiTouchEvent(const MetaObject &window, const MSimpleVector<MPosInput> &touches,
                                 const int32_t &eventType, const int32_t &touchCount) = 0;
};

} // namespace vorlund::opengl
