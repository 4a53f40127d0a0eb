// The meta-model of one store: prototypes registered by the model builders, and class questions
// answered from the model description objects in the store, cached per class once asked.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"

namespace vorlund {

class MetaObjectMetaModelImpl : public MetaObjectMetaModel {
public:
    // `store` holds the model objects; the store passes a handle that does not own it.
    explicit MetaObjectMetaModelImpl(const MSimpleSharedPointer<MetaObjectStore> &store);

    MSimpleSharedPointer<MetaObjectStore> getStore() override { return _modelStore; }
    void registerPrototype(const Reference &classReference, const ObjectHandle &prototype) override;
    ObjectHandle createObject(const Reference &classReference) override;
    ObjectHandle createObject(const Reference &parent, const Reference &classReference) override;
    bool isKindOf(const MetaObject &object, const Reference &classReference) override;
    bool isKindOf(const ObjectHandle &object, const Reference &classReference) override;
    bool isKindOf(const Reference &object, const Reference &classReference) override;
    ReferenceList getSuperclasses(const Reference &classReference) override;
    ReferenceList getChildClasses(const Reference &parent) override;
    ReferenceList getBuiltInChildClasses(const Reference &parent) override;
    ObjectHandle reserved() override { return ObjectHandle(); }
    ObjectHandle getClassObject(const Reference &classReference) override;
    Reference getClassReference(const ObjectHandle &description) override;
    Reference getClassReferenceOf(const Reference &description) override;

private:
    // The built-in model's child-class table; `line` is the error line for an unknown class.
    ReferenceList builtInChildClasses(const Reference &key, int32_t line);

    // The caches are shared by every thread that asks; the mutex is held only around one
    // lookup or insertion, never while the store is asked.
    ReferenceList cached(const MSimpleHashtable<Reference, ReferenceList> &cache,
                         const Reference &key) const;
    void cache(MSimpleHashtable<Reference, ReferenceList> &cache, const Reference &key,
               const ReferenceList &list);

    MSimpleSharedPointer<MetaObjectStore> _modelStore;
    MSimpleSharedPointer<MetaObjectStore> _store;
    mutable MThreadMutex _cacheMutex;
    MSimpleHashtable<Reference, ObjectHandle> _prototypes;
    MSimpleHashtable<Reference, ReferenceList> _superclassCache;
    MSimpleHashtable<Reference, ReferenceList> _childClassCache;
};

} // namespace vorlund
