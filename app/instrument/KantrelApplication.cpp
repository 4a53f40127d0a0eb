// The acceleration application's start, stop and hint scale.
#include "app/instrument/KantrelApplication.h"

#include "app/instrument/InstrumentScene.h"

// Sets the running flag before the instrument scene is built from the application's context,
// object and window references.
void KantrelApplication::start() {
    _running = true;
    InstrumentScene::build(_context, _objectRef, _windowRef, *this, false, true);
}

// Clears the running flag before the scene is released.
void KantrelApplication::stop() {
    _running = false;
    InstrumentScene::release(_context, *this);
}

// Each change re-applies the hint scale for the window; the object's previous state is ignored.
void KantrelApplication::objectChanged(vorlund::opengl::OpenGLDevice &device,
                                       const vorlund::MetaObject &object,
                                       const vorlund::MetaObject &) {
    InstrumentScene::keepHintScale(device, object, _windowRef);
}
