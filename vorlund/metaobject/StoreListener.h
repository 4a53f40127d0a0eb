// What a store tells about every committed change: one call per run of additions, changes or
// removals, made on the committing thread after the store has released its locks.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/metaobject/MetaObjectList.h"

namespace vorlund {

class MetaObjectStore;
class Context;

class StoreListener {
public:
    virtual ~StoreListener() = default;

    // The objects the store now holds (shared, not copies).
    virtual void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                              const MetaObjectList &objects,
                              const MSimpleSharedPointer<Context> &context) = 0;
    // The stored new objects and, element by element, copies of what they replaced.
    virtual void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                                const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                                const MSimpleSharedPointer<Context> &context) = 0;
    // Copies of the removed objects, descendants before their ancestors.
    virtual void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                                const MetaObjectList &objects,
                                const MSimpleSharedPointer<Context> &context) = 0;
};

} // namespace vorlund
