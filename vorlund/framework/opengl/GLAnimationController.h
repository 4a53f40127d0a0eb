// An animation of one attribute of one scene component, stepped once per drawn frame of its
// window.
#pragma once

#include "vorlund/MDateTime.h"
#include "vorlund/MSimpleSharedPointer.h"

namespace vorlund {
class MetaObject;
class MetaStoreStruct;
} // namespace vorlund

namespace vorlund::opengl {

class GLAnimationController {
public:
    virtual ~GLAnimationController() = default;

    // One step at the frame's time; the component is changed in place under its node's lock.
    // The window is the one being drawn; it is not read.
    virtual void step(const MSimpleSharedPointer<MetaStoreStruct> &tree, const MetaObject &window,
                      const MDateTime &frameTime) = 0;
    // Writes the target value at once.
    virtual void finish(const MSimpleSharedPointer<MetaStoreStruct> &tree) = 0;
};

} // namespace vorlund::opengl
