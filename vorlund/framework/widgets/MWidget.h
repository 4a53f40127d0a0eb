// The base of every widget: it owns the contents of one GLViewport, keeps a copy of that
// viewport current, and ends its life when the viewport leaves the OpenGL store.
//
// Ownership: made with `new` by its creator, which keeps no pointer it relies on. The widget
// registers two update listeners for its viewport: its embedded updater (not owned by the device)
// and an MWidgetInternalListener owned by the device's table, which deletes the widget when the
// viewport is removed. A caller may also delete a widget directly; either way the device holds
// neither registration afterwards.
//
// Parent forwarding: a widget's destroy runs its parent widget's destroy first, one level up and
// never back down. When a window leaves the store the deepest viewports are told first, so the
// children are destroyed and deleted before their parent; a parent's viewport must therefore
// contain its children's.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/MUpdater.h"
#include "vorlund/framework/widgets/AbstractMWidget.h"

namespace vorlund {

class MWidgetInternalListener;

class MWidget : public AbstractMWidget {
public:
    // Takes the process-wide OpenGL device (created through the context when there is none),
    // finds the GLWindow above the viewport and registers the updater, then the internal
    // listener. A parent chain that breaks before a window throws "not found" and registers
    // nothing; one that reaches a top-level object throws the store's 0x40000015.
    MWidget(const MSimpleSharedPointer<MApplicationContext> &context,
            const opengl::GLViewport &viewport);
    MWidget(const MWidget &) = delete;
    MWidget &operator=(const MWidget &) = delete;
    // Unregisters both listeners. A derived destructor runs its own destroy first when the
    // widget is still built.
    ~MWidget() override;

    bool isBuilt() const override { return _built; }
    // Sets built; a derived build creates its objects and listeners first.
    void build() override;
    // Runs the parent's destroy when there is a parent, then clears built; a derived destroy
    // begins with this and then removes its own objects and listeners.
    void destroy() override;
    const Reference &getViewportRef() const override { return _viewport.getReference(); }
    void setParentWidget(MWidget *widget) override { _parentWidget = widget; }

    const Reference &getWindowReference() const { return _windowRef; }
    // The widget's copy of its viewport, current whenever later listeners of the viewport run.
    const opengl::GLViewport &getViewport() const { return _viewport; }

protected:
    opengl::MUpdater _updater;
    MWidget *_parentWidget = nullptr;
    MSimpleSharedPointer<MApplicationContext> _context;
    Reference _windowRef;
    opengl::GLViewport _viewport;
    bool _built = false;

private:
    // Owned by the device's table; kept to unregister it when the widget is deleted directly.
    MWidgetInternalListener *_internalListener = nullptr;
};

} // namespace vorlund
