// The operations that every generated model class answers from its class vocabulary and its
// type-code table alone, so that the generator only writes a class's fields, their access by
// index and the copy of its own fields. A generated class X with superclass S (or
// MetaObjectImpl for a root class) derives from GeneratedMetaObject<X, S> and provides:
//
//   static constexpr const ClassVocabulary &vocabulary;       names, type, model, bound texts
//   static constexpr std::array<int32_t, N> attributeTypes;   one type code per attribute
//   static constexpr bool assignsOtherClassesByName;          what assign does with a stranger
//   void copyFields(const X &other);                           S's fields first, then X's own
//
// Each level of a hierarchy adds one typed `assign` taking an object of that level; it copies
// the parent, the fields of the levels up to it and then the own Reference.
#pragma once

#include "vorlund/metaobject/ClassVocabulary.h"
#include "vorlund/metaobject/MetaObjectImpl.h"

#include <cstdint>
#include <typeinfo>

namespace vorlund {

template <class Class, class Base> class GeneratedMetaObject : public Base {
public:
    MSimpleSharedPointer<MetaObject> clone() const override {
        return MetaObjectImpl::cloneOf(self());
    }
    const Reference &getType() const override { return Class::vocabulary.type; }
    const Reference &getModel() const override { return Class::vocabulary.model; }
    int32_t getAttributeCount() const override { return attributeCount(); }
    const MIdentifierCRef *getAttributeNames() const override {
        return Class::vocabulary.attributeNames.data();
    }
    int32_t indexOfAttribute(const MIdentifierCRef &name) const override {
        return Class::vocabulary.indexOfAttribute(name);
    }
    int32_t getAttributeType(int32_t index) const override {
        return MetaObjectImpl::typeCode(Class::attributeTypes.data(), attributeCount(), index);
    }
    // An inherited index is answered from the table of the class that declares the attribute.
    MStringCRef getAttributeMin(int32_t index) const override {
        return Class::vocabulary.attributeMinimum(index);
    }
    MStringCRef getAttributeMax(int32_t index) const override {
        return Class::vocabulary.attributeMaximum(index);
    }

    using Base::assign;
    // Fields are copied only from an object of exactly this class; anything else would be read
    // as a class it is not. An object of another class is either copied by attribute names
    // (the base assign) or left alone, as the model's definition chooses.
    MetaObject &assign(const MetaObject &other) override {
        // Equal dynamic types make `other` a Class like this object, so no further cast check.
        if (typeid(*this) == typeid(other)) {
            return assign(static_cast<const Class &>(other));
        }
        if constexpr (Class::assignsOtherClassesByName) {
            return MetaObject::assign(other);
        } else {
            return *this;
        }
    }
    virtual Class &assign(const Class &other) {
        if (&other != this) {
            this->_partOf = other.getPartOf();
            self().copyFields(other);
            this->_ref = other.getReference();
        }
        return self();
    }

protected:
    GeneratedMetaObject(const Reference &parent, const Reference &self) : Base(parent, self) {}
    GeneratedMetaObject(const GeneratedMetaObject &) = default;

private:
    static constexpr int32_t attributeCount() {
        return static_cast<int32_t>(Class::vocabulary.attributeCount());
    }
    Class &self() { return static_cast<Class &>(*this); }
    const Class &self() const { return static_cast<const Class &>(*this); }
};

} // namespace vorlund
