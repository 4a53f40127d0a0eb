// The object list that every store query returns and every store listener receives: a shared
// vector of shared object handles.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/metaobject/MetaObject.h"

namespace vorlund {

using MetaObjectHandles = MSimpleVector<MSimpleSharedPointer<MetaObject>>;
using MetaObjectList = MSimpleSharedPointer<MetaObjectHandles>;

// A new, empty object list.
inline MetaObjectList makeMetaObjectList() {
    return MetaObjectList(new MetaObjectHandles());
}

} // namespace vorlund
