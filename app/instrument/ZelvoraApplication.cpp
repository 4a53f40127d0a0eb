// The magnetometer application's start, stop and hint scale.
#include "app/instrument/ZelvoraApplication.h"

#include "app/instrument/InstrumentScene.h"

void ZelvoraApplication::start() {
    _running = true;
    // The flags (true, false) make the visualiser show the magnetic field and not acceleration.
    InstrumentScene::build(_context, _objectRef, _windowRef, *this, true, false);
}

void ZelvoraApplication::stop() {
    _running = false;
    InstrumentScene::release(_context, *this);
}

void ZelvoraApplication::objectChanged(vorlund::opengl::OpenGLDevice &device,
                                       const vorlund::MetaObject &object,
                                       const vorlund::MetaObject &) {
    // Every changed object is passed on with the window; the old object is not used.
    InstrumentScene::keepHintScale(device, object, _windowRef);
}
