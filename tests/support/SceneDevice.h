// An OpenGL device of no platform over a test's drawing store, enabled for the test's scope, and
// an animation controller that counts its steps.
#pragma once

#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "tests/support/RecordingApplicationContext.h"
#include "tests/support/SceneStore.h"

namespace testsupport {

// Generated textures are nobody's: no view draws them.
class TestOpenGLDevice : public vorlund::opengl::OpenGLDevice {
public:
    TestOpenGLDevice()
        : OpenGLDevice(vorlund::MSimpleSharedPointer<vorlund::MApplicationContext>(
              new RecordingApplicationContext)) {}
    void refreshGenTexture(const vorlund::Reference &) override {}
};

// An animation controller that counts its steps.
class CountingController : public vorlund::opengl::GLAnimationController {
public:
    void step(const vorlund::MSimpleSharedPointer<vorlund::MetaStoreStruct> &,
              const vorlund::MetaObject &, const vorlund::MDateTime &) override {
        ++steps;
    }
    void finish(const vorlund::MSimpleSharedPointer<vorlund::MetaStoreStruct> &) override {}
    int steps = 0;
};

// Enables the device over the scene's store and disables it again (the tree mirror must go
// before the store).
class EnabledDevice {
public:
    EnabledDevice(vorlund::opengl::OpenGLDevice &device, SceneStore &scene) : _device(device) {
        _device.setStore(scene.store);
        _device.enableDriver();
    }
    ~EnabledDevice() { _device.disableDriver(); }
    EnabledDevice(const EnabledDevice &) = delete;
    EnabledDevice &operator=(const EnabledDevice &) = delete;

private:
    vorlund::opengl::OpenGLDevice &_device;
};

} // namespace testsupport
