#include "vorlund/metaobject/MetaObjectImpl.h"

#include "vorlund/MValue.h"

#include <cstring>
#include <string_view>

namespace vorlund {

int32_t MetaObjectImpl::findAttribute(const MIdentifierCRef *names, int32_t count,
                                      const MIdentifierCRef &name) noexcept {
    // Length and first byte rule out almost every other name before the bytes are compared.
    const std::string_view wanted = name.view();
    if (wanted.empty()) {
        return -1;
    }
    for (int32_t index = 0; index < count; ++index) {
        const std::string_view candidate = names[index].view();
        if (candidate.size() == wanted.size() && candidate.front() == wanted.front() &&
            std::memcmp(candidate.data(), wanted.data(), wanted.size()) == 0) {
            return index;
        }
    }
    return -1;
}

int32_t MetaObjectImpl::typeCode(const int32_t *types, int32_t count, int32_t index) noexcept {
    return index >= 0 && index < count ? types[index] : MValue::typeEmpty;
}

MStringCRef MetaObjectImpl::boundText(const MStringCRef *texts, int32_t count,
                                      int32_t index) noexcept {
    if (index < 0 || index >= count) {
        return MStringCRef::null();
    }
    return texts[index];
}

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
