// A window with one square viewport on a fresh process-wide OpenGL device, for the needle's
// tests: needles made over the viewport, live scene objects read under their node locks, and
// the window's animation frames stepped at set times. Removing the window at the end deletes
// every needle still there.
#pragma once

#include "app/instrument/TessivoPointerWidget.h"

#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"

#include "tests/support/ScopedOpenGLDevice.h"

namespace testsupport {

class NeedleScene {
public:
    static constexpr int size = 256;

    NeedleScene() {
        window.assign(scene.add<vorlund::opengl::GLWindow>(scene.contextReference(),
                                                           [](vorlund::opengl::GLWindow &w) {
                                                               w.width = size;
                                                               w.height = size;
                                                               w.xppi = 163.0f;
                                                               w.yppi = 163.0f;
                                                               w.backgroundColor = 0x182030ff;
                                                           }));
        viewport.assign(scene.add<vorlund::opengl::GLViewport>(window.getReference(),
                                                               [](vorlund::opengl::GLViewport &v) {
                                                                   v.width = size;
                                                                   v.height = size;
                                                               }));
    }
    ~NeedleScene() { scene.store().remove(window.getReference()); }
    NeedleScene(const NeedleScene &) = delete;
    NeedleScene &operator=(const NeedleScene &) = delete;

    // A built needle of the colour (0xRRGGBBAA), owned by the scene.
    TessivoPointerWidget *addNeedle(int64_t color) {
        auto *needle = new TessivoPointerWidget(context, viewport);
        needle->setNeedleColor(color);
        needle->build();
        return needle;
    }

    // A copy of the live object, read under its node's lock.
    vorlund::opengl::GLComponent live(const vorlund::MetaStoreStruct::NodeHandle &node) {
        vorlund::MThreadMutexLock lock(node->mutex);
        return static_cast<const vorlund::opengl::GLComponent &>(*node->object);
    }
    vorlund::opengl::GLComponent container(const TessivoPointerWidget &needle) {
        return live(scene.device().getStoreStruct()->getNode(needle.getContainerReference()));
    }
    vorlund::opengl::GLComponent part(const TessivoPointerWidget &needle, int part) {
        return live(needle.getPartNode(part));
    }

    // One animation frame of the window at the time.
    void step(const vorlund::MDateTime &time) { scene.device().stepAnimations(window, time); }

    ScopedOpenGLDevice scene;
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context{
        new vorlund::IPhoneApplicationContext};
    vorlund::opengl::GLWindow window;
    vorlund::opengl::GLViewport viewport;
};

} // namespace testsupport
