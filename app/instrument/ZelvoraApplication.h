// The magnetometer instrument's application: the instrument scene in its window, with the sensor
// visualiser showing the magnetic field.
#pragma once

#include "vorlund/framework/widgets/MApplication.h"

class ZelvoraApplication : public vorlund::MApplication {
public:
    ZelvoraApplication(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                       const vorlund::Reference &window)
        : MApplication(context, window) {}

    // Main thread, once, after the window's transaction was committed. The store's and the XML
    // reader's exceptions leave it.
    void start() override;
    // From objectRemoved only.
    void stop() override;
    // Keeps the hint's scale in step with the head-up viewport's width.
    void objectChanged(vorlund::opengl::OpenGLDevice &device, const vorlund::MetaObject &object,
                       const vorlund::MetaObject &old) override;
};
