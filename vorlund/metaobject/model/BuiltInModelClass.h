// The operations that the four classes of the built-in model (model key 1) answer from their
// class vocabulary and type-code table alone; each class adds its fields, their access and its
// typed assign.
#pragma once

#include "vorlund/MValue.h"
#include "vorlund/metaobject/BuiltInModelVocabulary.h"
#include "vorlund/metaobject/MetaObjectImpl.h"

namespace vorlund::model {

// `Class` provides `vocabulary` (its ClassVocabulary) and `types` (one type code per attribute).
template <class Class> class BuiltInModelClass : public MetaObjectImpl {
public:
    using MetaObjectImpl::MetaObjectImpl;

    MSimpleSharedPointer<MetaObject> clone() const override {
        return cloneOf(static_cast<const Class &>(*this));
    }
    const Reference &getType() const override { return Class::vocabulary.type; }
    const Reference &getModel() const override { return Class::vocabulary.model; }
    int32_t getAttributeCount() const override { return attributeCount(); }
    const MIdentifierCRef *getAttributeNames() const override {
        return Class::vocabulary.attributeNames.data();
    }
    int32_t indexOfAttribute(const MIdentifierCRef &name) const override {
        return findAttribute(getAttributeNames(), attributeCount(), name);
    }
    int32_t getAttributeType(int32_t index) const override {
        return typeCode(Class::types, attributeCount(), index);
    }
    MStringCRef getAttributeMin(int32_t index) const override {
        return boundText(Class::vocabulary.minimumTexts.data(), attributeCount(), index);
    }
    MStringCRef getAttributeMax(int32_t index) const override {
        return boundText(Class::vocabulary.maximumTexts.data(), attributeCount(), index);
    }
    using MetaObjectImpl::assign;
    MetaObject &assign(const MetaObject &other) override {
        if (const Class *same = asSameClass<Class>(other)) {
            return static_cast<Class &>(*this).assign(*same);
        }
        return MetaObject::assign(other);
    }

protected:
    static constexpr int32_t attributeCount() {
        return static_cast<int32_t>(Class::vocabulary.attributeCount());
    }
    // The parent and the whole own Reference of another object of the class.
    void assignReferences(const MetaObject &other) {
        _partOf = other.getPartOf();
        _ref = other.getReference();
    }
};

} // namespace vorlund::model
