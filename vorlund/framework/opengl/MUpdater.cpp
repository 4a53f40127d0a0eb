// Copying an object's new state into a kept copy.
#include "vorlund/framework/opengl/MUpdater.h"

#include "vorlund/metaobject/MetaObject.h"

namespace vorlund::opengl {

void MUpdater::objectChanged(OpenGLDevice &, const MetaObject &newObject, const MetaObject &) {
    if (_target) {
        _target->assign(newObject);
    }
}

} // namespace vorlund::opengl
