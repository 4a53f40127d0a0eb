// Window views and toolbar refreshes of the platform's OpenGL device.
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDevice.h"

#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewRegistry.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <algorithm>

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

// Both tests go by the reference type alone.
bool isToolbarButton(const MetaObject &object) {
    return object.getReference().sameType(gl::GLToolbarButton::type);
}

bool isWindow(const MetaObject &object) {
    return object.getReference().sameType(gl::GLWindow::type);
}

} // namespace

IPhoneOpenGLDevice::IPhoneOpenGLDevice(const MSimpleSharedPointer<MApplicationContext> &context)
    : OpenGLDevice(context) {}

// The texture is handed to every view this device created.
void IPhoneOpenGLDevice::refreshGenTexture(const Reference &texture) {
    for (const auto &view : _views) {
        view->refreshGenTexture(texture);
    }
}

// Buttons in the commit refresh their window's toolbar, and windows get a view. Only
// MetaStoreException is caught here; any other exception propagates.
void IPhoneOpenGLDevice::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &,
                                      const MetaObjectList &objects,
                                      const MSimpleSharedPointer<Context> &context) {
    forButtonsAndWindows(objects, [&](const MetaObject &window) {
        // A window that gets no view is never drawn; the windows and buttons after it in the
        // same commit are still handled.
        try {
            createView(window, context);
        } catch (const MetaStoreException &) {
        }
    });
}

// Keeps the order of the list. Buttons are handled here, windows go to windowAction, and objects
// of any other type are skipped.
void IPhoneOpenGLDevice::forButtonsAndWindows(
    const MetaObjectList &objects, const std::function<void(const MetaObject &)> &windowAction) {
    for (const MSimpleSharedPointer<MetaObject> &object : *objects) {
        if (isToolbarButton(*object)) {
            refreshToolbar(*object);
        } else if (isWindow(*object)) {
            windowAction(*object);
        }
    }
}

// The host is found through the context's parent view attribute, which has to be a long. A missing
// context, another value type or an unregistered handle all end in the exception. A host that
// makes no view leaves nothing recorded and throws nothing. The view is stored before its frame
// loop starts.
void IPhoneOpenGLDevice::createView(const MetaObject &window,
                                    const MSimpleSharedPointer<Context> &context) {
    std::shared_ptr<OpenGLHostView> host;
    if (context) {
        const MValue handle = context->getAttribute(OpenGLHostViewRegistry::parentViewAttribute);
        if (handle.getType() == MValue::typeLong) {
            host = OpenGLHostViewRegistry::find(handle.getLong());
        }
    }
    if (!host) {
        throw MetaStoreException(MStringCRef(L"window creation not supported on an iphone platform "
                                             L"with its modal dialog concept"),
                                 "vorlund/framework/opengl/iphone/IPhoneOpenGLDevice", 83);
    }
    std::shared_ptr<OpenGLDriverView> view = host->createDriverView(window.getReference(), *this);
    if (!view) {
        return;
    }
    _views.push_back(view);
    view->startFrameLoop();
}

// Only the first view of the window is removed. The local copy keeps the view alive after it is
// erased, and its frame loop is stopped before it leaves its superview.
void IPhoneOpenGLDevice::removeView(const MetaObject &window) {
    const auto found = std::find_if(_views.begin(), _views.end(), [&](const auto &view) {
        return view->getWindowReference() == window.getReference();
    });
    if (found == _views.end()) {
        return;
    }
    const std::shared_ptr<OpenGLDriverView> view = *found;
    view->stopFrameLoop();
    _views.erase(found);
    view->removeFromSuperview();
}

// The button's partOf has to equal the window reference. Only the first matching view is updated.
void IPhoneOpenGLDevice::refreshToolbar(const MetaObject &button) {
    for (const auto &view : _views) {
        if (view->getWindowReference() == button.getPartOf()) {
            view->updateToolbarButtons();
            return;
        }
    }
}

// New and old objects are paired by index. A button is refreshed here only when its triggered
// value is unchanged, and the base class then handles the change.
void IPhoneOpenGLDevice::objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                                        const MetaObjectList &newObjects,
                                        const MetaObjectList &oldObjects,
                                        const MSimpleSharedPointer<Context> &context) {
    for (uint32_t index = 0; index < newObjects->size(); ++index) {
        const auto *newButton = dynamic_cast<const GLToolbarButton *>((*newObjects)[index].get());
        const auto *oldButton = dynamic_cast<const GLToolbarButton *>((*oldObjects)[index].get());
        if (newButton && oldButton && isToolbarButton(*newButton) &&
            newButton->triggered == oldButton->triggered) {
            refreshToolbar(*newButton);
        }
    }
    OpenGLDevice::objectsChanged(store, newObjects, oldObjects, context);
}

void IPhoneOpenGLDevice::objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                                        const MetaObjectList &objects,
                                        const MSimpleSharedPointer<Context> &context) {
    // Views are removed before the base class handles the removal.
    forButtonsAndWindows(objects, [&](const MetaObject &window) { removeView(window); });
    OpenGLDevice::objectsRemoved(store, objects, context);
}

} // namespace vorlund::opengl
