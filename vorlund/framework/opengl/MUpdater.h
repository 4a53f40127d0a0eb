// The update listener that copies every new state of the object it is registered for into
// another meta-object (a widget keeps its own copy of its viewport current this way). Its owner
// embeds it next to the target and registers it through a non-owning pointer.
#pragma once

#include "vorlund/framework/opengl/MGLUpdateListener.h"

namespace vorlund::opengl {

class MUpdater : public MGLUpdateListener {
public:
    // The target is not owned and may be null; it must be of the registered object's class.
    explicit MUpdater(MetaObject *target = nullptr) : _target(target) {}

    void setTarget(MetaObject *target) { _target = target; }
    MetaObject *getTarget() const { return _target; }

    void objectChanged(OpenGLDevice &device, const MetaObject &newObject,
                       const MetaObject &oldObject) override;
    void objectRemoved(OpenGLDevice &, const MetaObject &) override {}

private:
    MetaObject *_target;
};

} // namespace vorlund::opengl
