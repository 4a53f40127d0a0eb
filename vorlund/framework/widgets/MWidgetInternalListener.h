// The listener through which a widget learns that its viewport left the OpenGL store: it
// unregisters itself, destroys the widget when built and deletes it. The device's listener table
// owns it; the device's notification keeps it alive until it has finished with it.
#pragma once

#include "vorlund/framework/opengl/MGLUpdateListener.h"

namespace vorlund {

class MWidget;

class MWidgetInternalListener : public opengl::MGLUpdateListener {
public:
    // The widget is not owned.
    explicit MWidgetInternalListener(MWidget *widget) : _widget(widget) {}

    void objectChanged(opengl::OpenGLDevice &, const MetaObject &, const MetaObject &) override {}
    // For the widget's viewport only.
    void objectRemoved(opengl::OpenGLDevice &device, const MetaObject &object) override;

private:
    MWidget *_widget;
};

} // namespace vorlund
