// The interface of every object a store holds: its parent's Reference, its own Reference, and its
// attributes by index and by name as values, with each attribute's type code and its minimum and
// maximum texts. Stores copy, compare and assign objects only through this interface.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"

#include <cstdint>

namespace vorlund {

class MValue;

class MetaObject {
public:
    // Parent and own Reference, both copied.
    MetaObject(const Reference &partOf, const Reference &ref) : _partOf(partOf), _ref(ref) {}
    virtual ~MetaObject() = default;

    MetaObject &operator=(const MetaObject &) = delete;

    // A new object of the same class with the same parent and attribute values; its own Reference
    // is the class Reference (instance id 0) until a store gives it an id.
    virtual MSimpleSharedPointer<MetaObject> clone() const = 0;
    // The class Reference {model key, class name, 0}.
    virtual const Reference &getType() const = 0;
    // The model Reference {model key, "", 0}.
    virtual const Reference &getModel() const = 0;
    // Number of attributes, inherited ones included.
    virtual int32_t getAttributeCount() const = 0;
    // The attribute names in index order (getAttributeCount elements, inherited ones first).
    virtual const MIdentifierCRef *getAttributeNames() const = 0;
    // The index of the attribute of exactly that name (bytes compared, case counts), or -1.
    virtual int32_t indexOfAttribute(const MIdentifierCRef &name) const = 0;
    // The attribute as a value of its type; the empty value for an index out of range.
    virtual MValue getAttribute(int32_t index) const = 0;
    // Sets the attribute from the value converted to the attribute's type. A conversion error
    // passes through and leaves the attribute as it was; an index out of range changes nothing.
    virtual void setAttribute(int32_t index, const MValue &value) = 0;
    // The attribute's type code.
    virtual int32_t getAttributeType(int32_t index) const = 0;
    // The attribute's minimum and maximum texts: "min" and "max" where the model sets no bound.
    // They describe the attribute in the meta-model; nothing compares values with them.
    virtual MStringCRef getAttributeMin(int32_t index) const = 0;
    virtual MStringCRef getAttributeMax(int32_t index) const = 0;

    // Makes this object a copy of the other. This base form serves objects of different classes:
    // it takes the other's instance id and parent and copies, with conversion, the attributes
    // that both have by name, keeping this object's model key and class name. Generated classes
    // override it with a field-by-field copy from an object of their own class. A derived class
    // that adds assign overloads of its own must say `using MetaObject::assign;`.
    virtual MetaObject &assign(const MetaObject &other);
    // True when the parents, the own References and all of this object's attributes (by name
    // in the other object) are equal.
    virtual bool equals(const MetaObject &other) const;

    // Replaces the instance id of the own Reference, keeping its model key and class name.
    void setInstanceId(MUniqueId instanceId) noexcept { _ref.instanceId = instanceId; }
    MUniqueId getInstanceId() const noexcept { return _ref.instanceId; }
    // A clone that keeps this object's instance id, so its own Reference equals this one's.
    MSimpleSharedPointer<MetaObject> duplicate() const;

    // The parent's Reference; the none Reference for an object without parent.
    const Reference &getPartOf() const noexcept { return _partOf; }
    void setPartOf(const Reference &partOf) noexcept { _partOf = partOf; }
    // The object's own Reference.
    const Reference &getReference() const noexcept { return _ref; }

protected:
    MetaObject(const MetaObject &) = default;

    Reference _partOf;
    Reference _ref;
};

} // namespace vorlund
