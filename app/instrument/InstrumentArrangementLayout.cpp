// Arranging the instrument in its viewport: the needle's viewport and the skin's objects.
#include "app/instrument/InstrumentArrangementLayout.h"

#include "app/instrument/InstrumentArrangement.h"
#include "app/instrument/VisualizerSkin.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

#include <utility>

using vorlund::Reference;
using vorlund::opengl::MViewportLayout;

namespace {

// Fills the needle's layout from the arrangement's margins and vertical alignment. The other
// arguments are the same for both arrangements.
MViewportLayout needleLayout(const vorlund::opengl::GLViewport &needleViewport,
                             const InstrumentArrangement &arrangement) {
    return {needleViewport,
            arrangement.needleLeft,
            arrangement.needleRight,
            arrangement.needleTop,
            0.0f,
            0,
            arrangement.needleVAlign,
            true,
            true,
            1.0f};
}

// Sizes the container skin's view to the arrangement's frame, keeping its left and top: 1.0 ×
// 1.1375 units upright, 1.46 × 0.64 wide. It does nothing when there is no store tree, the node is
// absent or the node is not a GLView.
void frameView(vorlund::opengl::OpenGLDevice &device, const InstrumentArrangement &arrangement) {
    const auto tree = device.getStoreStruct();
    const vorlund::MetaStoreStruct::NodeHandle node =
        tree ? tree->getNode(VisualizerSkin::containerView())
             : vorlund::MetaStoreStruct::NodeHandle();
    if (!node) {
        return;
    }
    // Holds the node's mutex while its live object is written.
    vorlund::MThreadMutexLock lock(node->mutex);
    if (auto *view = dynamic_cast<vorlund::opengl::GLView *>(node->object.get())) {
        view->right = view->left + arrangement.width;
        view->bottom = view->top + arrangement.height;
    }
}

} // namespace

// Builds both needle layouts up front on the same needle viewport; each change uses one of them.
// The parts list takes three head-up displays moved by headUpOffset and seven controls moved by
// controlsOffset, each with no upright place recorded yet.
InstrumentArrangementLayout::InstrumentArrangementLayout(
    const vorlund::opengl::GLViewport &needleViewport)
    : _uprightNeedle(needleLayout(needleViewport, InstrumentArrangement::upright)),
      _wideNeedle(needleLayout(needleViewport, InstrumentArrangement::wide)) {
    for (const Reference &headUp :
         {VisualizerSkin::zHud(), VisualizerSkin::xyHud(), VisualizerSkin::northHud()}) {
        _parts.push_back({headUp, &InstrumentArrangement::headUpOffset, std::nullopt});
    }
    for (const Reference &control :
         {VisualizerSkin::subModeFace(), VisualizerSkin::modeFace(),
          VisualizerSkin::subModeHighlight(), VisualizerSkin::modeHighlight(),
          VisualizerSkin::unitIcon(), VisualizerSkin::holdIcon(),
          VisualizerSkin::digitalIndicator()}) {
        _parts.push_back({control, &InstrumentArrangement::controlsOffset, std::nullopt});
    }
}

// Sets the part to its recorded upright place plus the arrangement's offset. The offset is added
// to the recorded place, not the current one. For example, a control the skin put at 0.3, 0.9 goes
// to 0.88, 0.22 when wide and back to 0.3, 0.9 when upright.
void InstrumentArrangementLayout::move(vorlund::opengl::OpenGLDevice &device, MovingPart &part,
                                       const InstrumentArrangement &arrangement) {
    const auto tree = device.getStoreStruct();
    const vorlund::MetaStoreStruct::NodeHandle node =
        tree ? tree->getNode(part.component) : vorlund::MetaStoreStruct::NodeHandle();
    if (!node) {
        return;
    }
    vorlund::MThreadMutexLock lock(node->mutex);
    auto *live = dynamic_cast<vorlund::opengl::GLComponent *>(node->object.get());
    if (live == nullptr) {
        return;
    }
    // The first successful call records the skin's place. If the node or component is not found,
    // nothing is recorded and a later change tries again.
    if (!part.upright) {
        part.upright = std::pair{live->tx, live->ty};
    }
    const std::pair<float, float> &offset = arrangement.*part.offset;
    live->tx = part.upright->first + offset.first;
    live->ty = part.upright->second + offset.second;
}

void InstrumentArrangementLayout::objectChanged(vorlund::opengl::OpenGLDevice &device,
                                                const vorlund::MetaObject &instrumentViewport,
                                                const vorlund::MetaObject &oldViewport) {
    const auto *viewport = dynamic_cast<const vorlund::opengl::GLViewport *>(&instrumentViewport);
    // A viewport under one pixel in either direction changes nothing.
    if (viewport == nullptr || viewport->width < 1 || viewport->height < 1) {
        return;
    }
    // The choice is by shape: 480 × 207 is wide and 320 × 364 is upright. A square viewport counts
    // as upright.
    const InstrumentArrangement &arrangement =
        InstrumentArrangement::ofViewport(viewport->width, viewport->height);
    (&arrangement == &InstrumentArrangement::wide ? _wideNeedle : _uprightNeedle)
        .objectChanged(device, instrumentViewport, oldViewport);
    frameView(device, arrangement);
    for (MovingPart &part : _parts) {
        move(device, part, arrangement);
    }
}
