// One node of a tree mirror: a stored object with a lock of its own and its child nodes in order.
// Whoever reads or writes the object, or walks the children, holds the mutex (parent before
// child when holding both).
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"

namespace vorlund {

class MetaObject;

struct MetaStoreStructNode {
    using Handle = MSimpleSharedPointer<MetaStoreStructNode>;
    using Children = MSimpleSharedPointer<MSimpleVector<Handle>>;

    explicit MetaStoreStructNode(const MSimpleSharedPointer<MetaObject> &nodeObject)
        : object(nodeObject), children(new MSimpleVector<Handle>()) {}

    MThreadMutex mutex;
    MSimpleSharedPointer<MetaObject> object;
    Children children;
};

} // namespace vorlund
