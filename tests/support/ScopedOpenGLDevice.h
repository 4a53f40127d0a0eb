// A fresh process-wide OpenGL device for a test's scope: the platform's device over a new store
// with the GLDrawModel and one GLContext, its driver enabled, put into the process-wide holder in
// place of whatever was there. At the end the device in the holder is disabled and deleted
// (releasing every registration it still holds) and the earlier holder comes back. Windows are
// added without a host view, so no display is needed.
#pragma once

#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"

namespace testsupport {

class ScopedOpenGLDevice {
public:
    enum class Start { created, empty };

    // `empty` leaves the holder empty, so that the first caller's context creates the device.
    explicit ScopedOpenGLDevice(Start start = Start::created) : _saved(holder()) {
        holder().reset();
        if (start == Start::created) {
            vorlund::IPhoneApplicationContext().createOpenGLDevice();
            holder()->enableDriver();
        }
    }
    ~ScopedOpenGLDevice() {
        // The holder does not own its device.
        if (vorlund::opengl::OpenGLDevice *device = holder().get()) {
            device->disableDriver();
            delete device;
        }
        holder() = _saved;
    }
    ScopedOpenGLDevice(const ScopedOpenGLDevice &) = delete;
    ScopedOpenGLDevice &operator=(const ScopedOpenGLDevice &) = delete;

    vorlund::opengl::OpenGLDevice &device() { return *holder(); }
    vorlund::MetaObjectStore &store() { return *holder()->getStore(); }
    const vorlund::Reference &contextReference() { return holder()->getContextReference(); }

    // Puts a new object of class T under the parent in its own commit; returns the stored state.
    template <class T, class SetUp = void (*)(T &)>
    T add(
        const vorlund::Reference &parent, SetUp setUp = [](T &) {}) {
        T object(parent, 0);
        setUp(object);
        store().put(object);
        return object;
    }

private:
    static vorlund::MSimpleSharedPointer<vorlund::opengl::OpenGLDevice> &holder() {
        return vorlund::opengl::OpenGLDevice::openGLDeviceHolder();
    }

    vorlund::MSimpleSharedPointer<vorlund::opengl::OpenGLDevice> _saved;
};

} // namespace testsupport
