#include "vorlund/metaobject/MetaObject.h"

#include "vorlund/MValue.h"

namespace vorlund {

MSimpleSharedPointer<MetaObject> MetaObject::duplicate() const {
    MSimpleSharedPointer<MetaObject> copy = clone();
    copy->setInstanceId(getInstanceId());
    return copy;
}

MetaObject &MetaObject::assign(const MetaObject &other) {
    if (&other == this) {
        return *this;
    }
    setInstanceId(other.getInstanceId());
    _partOf = other._partOf;
    const MIdentifierCRef *names = getAttributeNames();
    const int32_t count = getAttributeCount();
    for (int32_t index = 0; index < count; ++index) {
        const int32_t otherIndex = other.indexOfAttribute(names[index]);
        if (otherIndex >= 0 && other.getAttributeType(otherIndex) != MValue::typeEmpty) {
            setAttribute(index, other.getAttribute(otherIndex));
        }
    }
    return *this;
}

bool MetaObject::equals(const MetaObject &other) const {
    if (!(_partOf == other._partOf) || !(_ref == other._ref)) {
        return false;
    }
    const MIdentifierCRef *names = getAttributeNames();
    const int32_t count = getAttributeCount();
    // Objects of one class share their name table: the same name has the same index in both.
    if (other.getAttributeNames() == names && other.getAttributeCount() == count) {
        for (int32_t index = 0; index < count; ++index) {
            if (!(getAttribute(index) == other.getAttribute(index))) {
                return false;
            }
        }
        return true;
    }
    for (int32_t index = 0; index < count; ++index) {
        // An attribute the other object lacks reads as the empty value, which equals no value
        // of a real type.
        if (!(getAttribute(index) == other.getAttribute(other.indexOfAttribute(names[index])))) {
            return false;
        }
    }
    return true;
}

} // namespace vorlund
