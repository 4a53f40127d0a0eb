// Placing the instrument viewport in the proportions of its arrangement.
#include "app/instrument/InstrumentViewportLayout.h"

#include "app/instrument/InstrumentArrangement.h"
#include "vorlund/framework/opengl/GLCanvas.h"

using vorlund::opengl::MViewportLayout;

InstrumentViewportLayout::InstrumentViewportLayout(const vorlund::opengl::GLViewport &viewport)
    : _upright(viewport, 0, 0, 0, true, true, InstrumentArrangement::upright.aspect()),
      _wide(viewport, 0, 0, 0, true, true, InstrumentArrangement::wide.aspect()) {}

void InstrumentViewportLayout::objectChanged(vorlund::opengl::OpenGLDevice &device,
                                             const vorlund::MetaObject &canvas,
                                             const vorlund::MetaObject &oldCanvas) {
    // Changes of anything but a canvas are ignored.
    const auto *placedIn = dynamic_cast<const vorlund::opengl::GLCanvas *>(&canvas);
    if (placedIn == nullptr) {
        return;
    }
    // The layout is picked by which arrangement gives more pixels per unit. For example, on a 480
    // × 320 canvas wide gives min(328.8, 500) = 328.8 and upright gives min(480, 281.3) = 281.3,
    // so it is wide. A tie goes upright.
    MViewportLayout &layout = &InstrumentArrangement::forCanvas(
                                  placedIn->width, placedIn->height) == &InstrumentArrangement::wide
                                  ? _wide
                                  : _upright;
    layout.objectChanged(device, canvas, oldCanvas);
}
