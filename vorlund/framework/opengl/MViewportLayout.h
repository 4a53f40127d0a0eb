// The update listener of a canvas (a window or an enclosing viewport) that places and sizes one
// viewport inside it whenever the canvas changes: margins in pixels or as fractions of the
// canvas, optional filling of the width or height, an optional aspect ratio and an alignment
// per axis.
#pragma once

#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/MGLUpdateListener.h"

#include <cstdint>

namespace vorlund::opengl {

class GLViewport;

class MViewportLayout : public MGLUpdateListener {
public:
    // Alignments: -1 puts the viewport's centre on the near margin line, 1 on the far one, 0
    // centres it between the margins; any other value leaves that coordinate alone. `aspect` is
    // height / width, used with a fill flag when above 0.

    // Margins as fractions of the canvas's width (left, right) and height (top, bottom).
    MViewportLayout(const GLViewport &viewport, float left, float right, float top, float bottom,
                    int32_t hAlign, int32_t vAlign, bool fillWidth, bool fillHeight, float aspect);
    // One margin in pixels on all four sides.
    MViewportLayout(const GLViewport &viewport, int32_t margin, int32_t hAlign, int32_t vAlign,
                    bool fillWidth, bool fillHeight, float aspect);
    // Margins in pixels.
    MViewportLayout(const GLViewport &viewport, int32_t left, int32_t right, int32_t top,
                    int32_t bottom, int32_t hAlign, int32_t vAlign, bool fillWidth, bool fillHeight,
                    float aspect);

    // Places the viewport in the canvas's new state, in a transaction of its own; nothing when
    // the viewport is no longer in the store.
    void objectChanged(OpenGLDevice &device, const MetaObject &canvas,
                       const MetaObject &oldCanvas) override;
    void objectRemoved(OpenGLDevice &, const MetaObject &) override {}

private:
    Reference _viewport;
    float _left;
    float _right;
    float _top;
    float _bottom;
    int32_t _hAlign;
    int32_t _vAlign;
    bool _fillWidth;
    bool _fillHeight;
    float _aspect;
    bool _relative;
    float _offsetX = 0.0f;
    float _offsetY = 0.0f;
};

} // namespace vorlund::opengl
