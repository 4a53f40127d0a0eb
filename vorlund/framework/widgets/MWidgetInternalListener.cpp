// The end of a widget whose viewport left the store.
#include "vorlund/framework/widgets/MWidgetInternalListener.h"

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/widgets/MWidget.h"
#include "vorlund/metaobject/MetaObject.h"

namespace vorlund {

void MWidgetInternalListener::objectRemoved(opengl::OpenGLDevice &device,
                                            const MetaObject &object) {
    // Removals of other objects leave the widget as it is.
    if (!(object.getReference() == _widget->getViewportRef())) {
        return;
    }
    // This runs before the delete, so `~MWidget` finds this listener already gone.
    device.removeUpdateListener(object.getReference(),
                                MSimpleSharedPointer<opengl::MGLUpdateListener>::nonOwning(this));
    if (_widget->isBuilt()) {
        // The widget's `destroy` runs its parent's `destroy` first.
        _widget->destroy();
    }
    // `_widget` dangles after this.
    delete _widget;
}

} // namespace vorlund
