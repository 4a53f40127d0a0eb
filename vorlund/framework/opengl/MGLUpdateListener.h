// The listener of one object of the OpenGL store: told after every committed change of the
// object and once when it leaves the store.
#pragma once

namespace vorlund {
class MetaObject;
}

namespace vorlund::opengl {

class OpenGLDevice;

class MGLUpdateListener {
public:
    virtual ~MGLUpdateListener() = default;

    // The store's new state of the object and a copy of the state it replaced; both valid for
    // the call only.
    virtual void objectChanged(OpenGLDevice &device, const MetaObject &newObject,
                               const MetaObject &oldObject) = 0;
    // A copy of the removed object. The device drops the object's registrations after this call,
    // so a listener that deletes itself here must be registered through a non-owning pointer.
    virtual void objectRemoved(OpenGLDevice &device, const MetaObject &object) = 0;
};

} // namespace vorlund::opengl
