// The store holder that the OpenGL and sensor devices take as their first base.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/MetaObjectStoreAccessor.h"

namespace vorlund {

class TypedStoreAccessor : public MetaObjectStoreAccessor {
public:
    virtual MSimpleSharedPointer<MetaObjectStore> getStore() const { return _store; }
    virtual void setStore(const MSimpleSharedPointer<MetaObjectStore> &newStore) {
        _store = newStore;
    }

protected:
    MSimpleSharedPointer<MetaObjectStore> _store;
};

} // namespace vorlund
