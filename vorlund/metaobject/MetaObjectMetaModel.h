// A store's meta-model: one prototype per class to create objects from, and the answers to class
// questions (superclasses, class membership, which classes may stand under a parent) read from
// the model description objects in the store.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/Reference.h"

namespace vorlund {

class MetaObject;
class MetaObjectStore;

class MetaObjectMetaModel {
public:
    using ReferenceList = MSimpleSharedPointer<MSimpleVector<Reference>>;
    using ObjectHandle = MSimpleSharedPointer<MetaObject>;

    virtual ~MetaObjectMetaModel() = default;

    virtual MSimpleSharedPointer<MetaObjectStore> getStore() = 0;
    virtual void registerPrototype(const Reference &classReference,
                                   const ObjectHandle &prototype) = 0;
    // A new object of the class (its instance id taken from the class Reference, 0 leaving it to
    // the store) under the none parent, or under the given parent.
    virtual ObjectHandle createObject(const Reference &classReference) = 0;
    virtual ObjectHandle createObject(const Reference &parent, const Reference &classReference) = 0;
    virtual bool isKindOf(const MetaObject &object, const Reference &classReference) = 0;
    virtual bool isKindOf(const ObjectHandle &object, const Reference &classReference) = 0;
    virtual bool isKindOf(const Reference &object, const Reference &classReference) = 0;
    // Nearest superclass first; shared with the meta-model's cache.
    virtual ReferenceList getSuperclasses(const Reference &classReference) = 0;
    // The classes whose objects may stand under the parent (an object, a class or a model).
    virtual ReferenceList getChildClasses(const Reference &parent) = 0;
    virtual ReferenceList getBuiltInChildClasses(const Reference &parent) = 0;
    // Kept for the place of the operation in the interface: an empty handle.
    virtual ObjectHandle reserved() = 0;
    // The class's model::MetaObject description, or empty.
    virtual ObjectHandle getClassObject(const Reference &classReference) = 0;
    virtual Reference getClassReference(const ObjectHandle &description) = 0;
    virtual Reference getClassReferenceOf(const Reference &description) = 0;
};

} // namespace vorlund
