// The direct base of every generated meta-object class. It adds no state; it gives generated
// code the pieces of the attribute interface that every class has in common, so that a class
// only lists its names, types, bounds and fields:
//
//   int32_t indexOfAttribute(const MIdentifierCRef &name) const override {
//       return findAttribute(attributeNames, attributeCount, name);
//   }
//   MetaObject &assign(const MetaObject &other) override {
//       if (const Gauge *same = asSameClass<Gauge>(other)) {
//           return assign(*same);
//       }
//       return MetaObject::assign(other);
//   }
//   void setAttribute(int32_t index, const MValue &value) override {
//       switch (index) {
//       case 0: setInteger(_count, value); break;
//       case 1: setString(_label, value); break;
//       }
//   }
//
// Every field setter converts the value first and writes the field only once the conversion has
// succeeded, so a conversion error leaves the attribute as it was.
#pragma once

#include "vorlund/MBytesCRef.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MetaObject.h"

#include <cstdint>
#include <typeinfo>

namespace vorlund {

class MetaObjectImpl : public MetaObject {
public:
    using MetaObject::MetaObject;

protected:
    MetaObjectImpl(const MetaObjectImpl &) = default;

    // A copy of the object (its own class's copy constructor) whose own Reference is the class
    // Reference: a clone has no instance id until a store gives it one.
    template <class Class> static MSimpleSharedPointer<MetaObject> cloneOf(const Class &object) {
        MSimpleSharedPointer<MetaObject> copy(new Class(object));
        static_cast<MetaObjectImpl &>(*copy)._ref = object.getType();
        return copy;
    }

    // The other object as `Class` when it is of exactly this object's class, else null. A
    // generated class copies fields only from such an object and leaves any other to the base
    // assign by attribute names, so a wrong argument is never read as a class it is not.
    template <class Class> const Class *asSameClass(const MetaObject &other) const noexcept {
        return typeid(*this) == typeid(other) ? dynamic_cast<const Class *>(&other) : nullptr;
    }

    // The index of the name in a class's attribute-names table: bytes compared, case counts, no
    // prefix matches; -1 when no name is exactly the given one.
    static int32_t findAttribute(const MIdentifierCRef *names, int32_t count,
                                 const MIdentifierCRef &name) noexcept;

    // Element `index` of a class's type-code table; the empty code for an index the table does
    // not have.
    static int32_t typeCode(const int32_t *types, int32_t count, int32_t index) noexcept;

    // Element `index` of a class's own minimum-text or maximum-text table; the null text for an
    // index the table does not have, so that no caller reads past it.
    static MStringCRef boundText(const MStringCRef *texts, int32_t count, int32_t index) noexcept;

    // Field setters, one per attribute type, each through the value's getter of that type.
    static void setBoolean(bool &field, const MValue &value);
    static void setShort(int16_t &field, const MValue &value);
    static void setInteger(int32_t &field, const MValue &value);
    static void setLong(int64_t &field, const MValue &value);
    static void setUniqueId(MUniqueId &field, const MValue &value);
    static void setFloat(float &field, const MValue &value);
    static void setDouble(double &field, const MValue &value);
    static void setDateTime(MDateTime &field, const MValue &value);
    // A String attribute takes the text of any value. Shared payloads are replaced only when the
    // new one is a different object.
    static void setString(MStringCRef &field, const MValue &value);
    static void setIdentifier(MIdentifierCRef &field, const MValue &value);
    static void setBytes(MBytesCRef &field, const MValue &value);
    static void setReference(Reference &field, const MValue &value);
};

} // namespace vorlund
