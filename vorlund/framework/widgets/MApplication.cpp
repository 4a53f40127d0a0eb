// The application's registration with the OpenGL device, its window search and its end.
#include "vorlund/framework/widgets/MApplication.h"

#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectStore.h"

namespace vorlund {

// The window search runs before the listener is added. When the parent chain breaks before a
// GLWindow, `_windowRef` is left empty but the application is still registered.
MApplication::MApplication(const MSimpleSharedPointer<MApplicationContext> &context,
                           const Reference &object)
    : _context(context), _objectRef(object) {
    const auto device = opengl::OpenGLDevice::getOpenGLDevice(*_context);
    _windowRef = findEnclosingOfType(*device->getStore(), _objectRef);
    device->addUpdateListener(_objectRef, asListener());
}

MApplication::~MApplication() {
    opengl::OpenGLDevice::getOpenGLDevice(*_context)->removeUpdateListener(_objectRef,
                                                                           asListener());
}

void MApplication::objectRemoved(opengl::OpenGLDevice &device, const MetaObject &object) {
    // Removals of any other object return here and leave the application unchanged.
    if (!(object.getReference() == _objectRef)) {
        return;
    }
    // The registration goes first, while `this` is still alive. Its pointer owns nothing, so
    // removing it deletes nothing, and the table keeps no pointer to the freed object.
    device.removeUpdateListener(_objectRef, asListener());
    // A derived `stop` runs here while its members still exist, and only when the application is
    // running.
    if (_running) {
        stop();
    }
    // The destructor's own removal then finds no registration. No member may be read after this
    // line.
    delete this;
}

Reference MApplication::findEnclosingOfType(MetaObjectStore &store, const Reference &reference) {
    Reference current = reference;
    // The class name alone decides, as text; the model key is not looked at.
    while (!(current.type == opengl::GLWindow::vocabulary.className)) {
        const MetaObjectStore::ObjectHandle object = store.get(current);
        if (!object) {
            return Reference();
        }
        current = object->getPartOf();
    }
    return current;
}

} // namespace vorlund
