// The widget's registrations, its window search and its parent forwarding.
#include "vorlund/framework/widgets/MWidget.h"

#include "vorlund/MStringCRef.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/widgets/MWidgetInternalListener.h"
#include "vorlund/metaobject/MetaObjectStore.h"

#include <cassert>

namespace vorlund {

namespace {

constexpr const char *source = "vorlund/framework/MWidget";

using ListenerPointer = MSimpleSharedPointer<opengl::MGLUpdateListener>;

} // namespace

MWidget::MWidget(const MSimpleSharedPointer<MApplicationContext> &context,
                 const opengl::GLViewport &viewport)
    : _context(context), _viewport(viewport) {
    const auto device = opengl::OpenGLDevice::getOpenGLDevice(*_context);
    const MSimpleSharedPointer<MetaObjectStore> store = device->getStore();
    for (Reference current = _viewport.getPartOf();;) {
        const MetaObjectStore::ObjectHandle object = store->get(current);
        if (!object) {
            throw MetaStoreException(MStringCRef(L"not found"), source, 99);
        }
        if (object->getReference().getTypeReference() == opengl::GLWindow::vocabulary.type) {
            _windowRef = object->getReference();
            break;
        }
        current = object->getPartOf();
    }

    // The updater first: later listeners of the viewport then find the copy current.
    _updater.setTarget(&_viewport);
    device->addUpdateListener(getViewportRef(), ListenerPointer::nonOwning(&_updater));
    _internalListener = new MWidgetInternalListener(this);
    device->addUpdateListener(getViewportRef(), ListenerPointer(_internalListener));
}

MWidget::~MWidget() {
    const auto device = opengl::OpenGLDevice::getOpenGLDevice(*_context);
    device->removeUpdateListener(getViewportRef(), ListenerPointer::nonOwning(&_updater));
    // Nothing when the internal listener is the one deleting the widget: it has unregistered
    // itself already. Otherwise the table's count goes, and with it the listener.
    device->removeUpdateListener(getViewportRef(), ListenerPointer::nonOwning(_internalListener));
    _updater.setTarget(nullptr);
}

void MWidget::build() {
    _built = true;
}

void MWidget::destroy() {
    assert(_parentWidget != this);
    if (_parentWidget) {
        _parentWidget->destroy();
    }
    _built = false;
}
} // namespace vorlund
