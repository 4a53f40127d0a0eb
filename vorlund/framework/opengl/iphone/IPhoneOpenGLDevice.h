// The OpenGL device of the platform: one view per GLWindow added to the store, created inside
// the host view whose handle the adding transaction carries, stopped and removed again when the
// window leaves the store; and the toolbar of the hosting tab kept in step with the window's
// GLToolbarButton children.
#pragma once

#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/opengl/iphone/OpenGLDriverView.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorlund::opengl {

class IPhoneOpenGLDevice : public OpenGLDevice {
public:
    explicit IPhoneOpenGLDevice(const MSimpleSharedPointer<MApplicationContext> &context);

    void refreshGenTexture(const Reference &texture) override;

    // A GLWindow gets a view when the transaction's "_GLPARENTVIEW_REF" holds the handle of a
    // live host view (else "window creation not supported ...", dropped for that window alone);
    // a GLToolbarButton under a window refreshes that window's toolbar.
    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override;
    // A toolbar button's change refreshes its window's toolbar unless only a press (`triggered`)
    // could have changed it; then the update listeners run.
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                        const MSimpleSharedPointer<Context> &context) override;
    // A removed window's view stops and leaves the view tree, and a removed toolbar button
    // refreshes its window's toolbar, before the update listeners hear of any removal.
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &context) override;

    // The views, in creation order.
    const std::vector<std::shared_ptr<OpenGLDriverView>> &getViews() const { return _views; }

private:
    // Refreshes the toolbar of every toolbar button among the objects and hands every window to
    // the action, in list order.
    void forButtonsAndWindows(const MetaObjectList &objects,
                              const std::function<void(const MetaObject &)> &windowAction);
    void createView(const MetaObject &window, const MSimpleSharedPointer<Context> &context);
    void removeView(const MetaObject &window);
    // Sends updateToolbarButtons to the view of the button's window, when the button is a
    // direct child of a window that has a view.
    void refreshToolbar(const MetaObject &button);

    // Main thread only, like the store notifications that change it.
    std::vector<std::shared_ptr<OpenGLDriverView>> _views;
};

} // namespace vorlund::opengl
