/*
 * Holds the index-based helpers that generated classes share: name lookup over a name table, reads
 * of type codes and bound texts that tolerate any index, and one setter per field type that
 * converts the incoming value with the matching MValue getter.
 */
#include "vorlund/metaobject/MetaObjectImpl.h"

#include "vorlund/MValue.h"
#include "vorlund/metaobject/ClassVocabulary.h"

#include <cstring>
#include <string_view>

namespace vorlund {

int32_t MetaObjectImpl::findAttribute(const MIdentifierCRef *names, int32_t count,
                                      const MIdentifierCRef &name) noexcept {
    // Refuses an empty or negative count before the span is built, since a negative count cast to
    // size_t would give a huge length.
    if (count <= 0) {
        return -1;
    }
    return ClassVocabulary::findAttribute({names, static_cast<size_t>(count)}, name.view());
}

int32_t MetaObjectImpl::typeCode(const int32_t *types, int32_t count, int32_t index) noexcept {
    // Any index outside 0..count-1, including the -1 of a failed name lookup, reads as the empty
    // type code.
    return index >= 0 && index < count ? types[index] : MValue::typeEmpty;
}

MStringCRef MetaObjectImpl::boundText(const MStringCRef *texts, int32_t count,
                                      int32_t index) noexcept {
    // An index outside the table gives the null String, not the "min" or "max" text.
    if (index < 0 || index >= count) {
        return MStringCRef::null();
    }
    return texts[index];
}

// Each setter assigns only after the getter has returned, so a conversion that throws leaves the
// field as it was.
void MetaObjectImpl::setBoolean(bool &field, const MValue &value) {
    field = value.getBoolean();
}
void MetaObjectImpl::setShort(int16_t &field, const MValue &value) {
    field = value.getShort();
}
void MetaObjectImpl::setInteger(int32_t &field, const MValue &value) {
    field = value.getInteger();
}
void MetaObjectImpl::setLong(int64_t &field, const MValue &value) {
    field = value.getLong();
}
void MetaObjectImpl::setUniqueId(MUniqueId &field, const MValue &value) {
    field = value.getUniqueId();
}
void MetaObjectImpl::setFloat(float &field, const MValue &value) {
    field = value.getFloat();
}
void MetaObjectImpl::setDouble(double &field, const MValue &value) {
    field = value.getDouble();
}
void MetaObjectImpl::setDateTime(MDateTime &field, const MValue &value) {
    field = value.getDateTime();
}

// Assigning a shared value whose payload the field already holds changes nothing, so a text,
// byte vector or class name is replaced only when the new one is a different object.
void MetaObjectImpl::setString(MStringCRef &field, const MValue &value) {
    field = value.toString();
}
void MetaObjectImpl::setIdentifier(MIdentifierCRef &field, const MValue &value) {
    field = value.getIdentifier();
}
void MetaObjectImpl::setBytes(MBytesCRef &field, const MValue &value) {
    field = value.getBytes();
}
void MetaObjectImpl::setReference(Reference &field, const MValue &value) {
    field = value.getReference();
}

} // namespace vorlund
