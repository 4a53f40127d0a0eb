// The operations that a hand-written test meta-object class answers from its own static tables,
// at any level of a hierarchy. A class X derives from StaticTableMetaObject<X, Base> (Base is
// MetaObjectImpl for a root class, else the superclass) and provides
//
//   static const Reference type;                     its class
//   static constexpr int32_t attributeCount;         inherited attributes included
//   static const MIdentifierCRef names[attributeCount];
//
// The model, the type codes and the bound texts differ between the test models and stay theirs.
#pragma once

#include "vorlund/metaobject/MetaObjectImpl.h"

#include <cstdint>

namespace testsupport {

template <class Class, class Base = vorlund::MetaObjectImpl>
class StaticTableMetaObject : public Base {
public:
    using Base::Base;

    vorlund::MSimpleSharedPointer<vorlund::MetaObject> clone() const override {
        return vorlund::MetaObjectImpl::cloneOf(static_cast<const Class &>(*this));
    }
    const vorlund::Reference &getType() const override { return Class::type; }
    int32_t getAttributeCount() const override { return Class::attributeCount; }
    const vorlund::MIdentifierCRef *getAttributeNames() const override { return Class::names; }
    int32_t indexOfAttribute(const vorlund::MIdentifierCRef &name) const override {
        return vorlund::MetaObjectImpl::findAttribute(Class::names, Class::attributeCount, name);
    }
};

} // namespace testsupport
