// Viewport placement: margins, fill, aspect and alignment, each coordinate an integer pixel.
#include "vorlund/framework/opengl/MViewportLayout.h"

#include "vorlund/framework/opengl/GLCanvas.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

#include <algorithm>
#include <cmath>

namespace vorlund::opengl {

namespace {

// The position on one axis of a viewport of `size` pixels in a canvas of `extent` pixels with
// margins `nearMargin` and `farMargin`; the current position for an alignment other than -1, 0
// or 1.
int32_t aligned(int32_t alignment, int32_t position, int32_t size, float extent, float nearMargin,
                float farMargin, float offset) {
    // Integer division comes before the conversion, so an odd size loses half a pixel. A size of
    // 101 gives half = 50.
    const auto half = static_cast<float>(size / 2);
    switch (alignment) {
    case -1:
        // Example: nearMargin 10, offset 0 and size 100 give ceil(10 - 50) = -40. The viewport
        // spans -40 to 60, with its centre on the margin line at 10.
        return static_cast<int32_t>(std::ceil(nearMargin + offset - half));
    case 1:
        // Example: extent 800, farMargin 10 and size 100 give ceil(800 - 50 - 10) = 740. The
        // centre lands at 790, the far margin line.
        return static_cast<int32_t>(std::ceil(offset + extent - half - farMargin));
    case 0:
        // Example: (10 + 0 + 800 - 100 - 10) * 0.5 = 350. That leaves 340 pixels of room to each
        // side of the 100-pixel viewport.
        return static_cast<int32_t>(std::ceil(
            (nearMargin + offset + extent - static_cast<float>(size) - farMargin) * 0.5f));
    default:
        return position;
    }
}

// The size and position on one axis of a viewport that fills the available room (no aspect).
void filled(float available, float nearMargin, float offset, int32_t &size, int32_t &position) {
    // Fractional room rounds up. Negative room, from margins wider than the canvas, clamps the
    // size to 0.
    size = std::max(0, static_cast<int32_t>(std::ceil(available)));
    // The near margin is rounded up before the offset is added. The sum goes through double and is
    // truncated toward zero.
    position = static_cast<int32_t>(static_cast<double>(offset) + std::ceil(nearMargin));
}

} // namespace

MViewportLayout::MViewportLayout(const GLViewport &viewport, float left, float right, float top,
                                 float bottom, int32_t hAlign, int32_t vAlign, bool fillWidth,
                                 bool fillHeight, float aspect)
    : _viewport(viewport.getReference()), _left(left), _right(right), _top(top), _bottom(bottom),
      _hAlign(hAlign), _vAlign(vAlign), _fillWidth(fillWidth), _fillHeight(fillHeight),
      _aspect(aspect), _relative(true) {}

// Four int32_t margins match the pixel constructor exactly, so this delegates to the pixel
// constructor and not to the fraction one.
MViewportLayout::MViewportLayout(const GLViewport &viewport, int32_t margin, int32_t hAlign,
                                 int32_t vAlign, bool fillWidth, bool fillHeight, float aspect)
    : MViewportLayout(viewport, margin, margin, margin, margin, hAlign, vAlign, fillWidth,
                      fillHeight, aspect) {}

MViewportLayout::MViewportLayout(const GLViewport &viewport, int32_t left, int32_t right,
                                 int32_t top, int32_t bottom, int32_t hAlign, int32_t vAlign,
                                 bool fillWidth, bool fillHeight, float aspect)
    : _viewport(viewport.getReference()), _left(static_cast<float>(left)),
      _right(static_cast<float>(right)), _top(static_cast<float>(top)),
      _bottom(static_cast<float>(bottom)), _hAlign(hAlign), _vAlign(vAlign), _fillWidth(fillWidth),
      _fillHeight(fillHeight), _aspect(aspect), _relative(false) {}

void MViewportLayout::objectChanged(OpenGLDevice &device, const MetaObject &canvasObject,
                                    const MetaObject &) {
    // Changes to anything but a canvas are ignored.
    const auto *canvas = dynamic_cast<const GLCanvas *>(&canvasObject);
    if (!canvas) {
        return;
    }
    const MSimpleSharedPointer<MetaObjectStore> store = device.getStore();
    const MetaObjectStore::TransactionHandle transaction = store->createTransaction();
    // The viewport is read inside the transaction, so the new size and position are written over
    // its current state.
    const MetaObjectStore::ObjectHandle object = store->get(transaction, _viewport);
    auto *viewport = dynamic_cast<GLViewport *>(object.get());
    if (!viewport) {
        return; // the transaction rolls back as it goes
    }

    const auto width = static_cast<float>(canvas->width);
    const auto height = static_cast<float>(canvas->height);
    float left = _left, right = _right, top = _top, bottom = _bottom;
    float availableWidth, availableHeight;
    // Example: a canvas 800 wide with _left 0.1 and _right 0.1 gives left = right = 80 and
    // availableWidth = 0.8 * 800 = 640.
    if (_relative) {
        left = _left * width;
        right = _right * width;
        top = _top * height;
        bottom = _bottom * height;
        availableWidth = (1.0f - _left - _right) * width;
        availableHeight = (1.0f - _top - _bottom) * height;
    } else {
        availableWidth = width - left - right;
        availableHeight = height - top - bottom;
    }

    if (_fillWidth || _fillHeight) {
        // With an aspect ratio the width comes first and the height follows. When that is too
        // tall, the height is fitted instead. Example: room 640 by 300 with aspect 0.75 gives 640
        // by 480, and 480 > 300 then gives ceil(300 / 0.75) = 400 by 300. Positions are left to
        // the alignment step below.
        if (_aspect > 0.0f) {
            viewport->width = static_cast<int32_t>(std::ceil(availableWidth));
            viewport->height =
                static_cast<int32_t>(std::ceil(_aspect * static_cast<float>(viewport->width)));
            if (availableHeight < static_cast<float>(viewport->height)) {
                viewport->width = static_cast<int32_t>(std::ceil(availableHeight / _aspect));
                viewport->height = static_cast<int32_t>(std::ceil(availableHeight));
            }
        } else {
            // Without an aspect ratio each filled axis sets both its size and its position, and
            // alignment below skips that axis.
            if (_fillWidth) {
                filled(availableWidth, left, _offsetX, viewport->width, viewport->x);
            }
            if (_fillHeight) {
                filled(availableHeight, top, _offsetY, viewport->height, viewport->y);
            }
        }
    }
    // Alignment runs for every axis that is not filled, and for both axes when an aspect ratio
    // applies. In the aspect case the fill branch set sizes only.
    if (!_fillWidth || _aspect > 0.0f) {
        viewport->x = aligned(_hAlign, viewport->x, viewport->width, width, left, right, _offsetX);
    }
    if (!_fillHeight || _aspect > 0.0f) {
        viewport->y =
            aligned(_vAlign, viewport->y, viewport->height, height, top, bottom, _offsetY);
    }

    // The edited viewport is written through the handle read above. The early return at the
    // viewport check never reaches this commit.
    store->put(transaction, object);
    transaction->commit();
}

} // namespace vorlund::opengl
