// A small user model for the store's tests and benchmarks, described in the store the way the
// model builders describe theirs:
//
//   Folder        top level (maxOccurs -1), may stand under a Folder; name String, order Integer
//   Item          under a Folder; order Integer, label String, value Double
//   SpecialItem   an Item (subclass) that adds weight Integer
//
// describeStoreTestModel puts the descriptions into a store and registers the prototypes.
#pragma once

#include "tests/support/StaticTableMetaObject.h"
#include "vorlund/MValue.h"
#include "vorlund/metaobject/MetaObjectImpl.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/model/MetaObject.h"
#include "vorlund/metaobject/model/MetaObjectModel.h"
#include "vorlund/metaobject/model/PartOf.h"

#include <string>

namespace vorlund::storetest {

// Every class type below is a Reference of this key with the class name. describeStoreTestModel
// gives the MetaObjectModel the same key, which ties the stored descriptions to these classes.
inline constexpr MUniqueId modelKey = 0x5e1f00d00000c0deLL;
inline const Reference model(modelKey, MIdentifierCRef());
// These strings live as long as the program, so the non-owning identifiers that the type
// references make from them stay valid.
inline const std::string folderName = "Folder";
inline const std::string itemName = "Item";
inline const std::string specialItemName = "SpecialItem";

// Adds the model reference and the attribute types to the static-table operations. Every attribute
// answers the same fixed texts for min and max.
template <class Class, class Base = MetaObjectImpl>
class TestClass : public testsupport::StaticTableMetaObject<Class, Base> {
public:
    using testsupport::StaticTableMetaObject<Class, Base>::StaticTableMetaObject;
    const Reference &getModel() const override { return model; }
    int32_t getAttributeType(int32_t index) const override {
        // Class::types needs one entry per attribute, in the same order as Class::names.
        return MetaObjectImpl::typeCode(Class::types, Class::attributeCount, index);
    }
    MStringCRef getAttributeMin(int32_t) const override { return MStringCRef(L"min"); }
    MStringCRef getAttributeMax(int32_t) const override { return MStringCRef(L"max"); }
};

class Folder : public TestClass<Folder> {
public:
    // Index 0 is name and index 1 is order, both here and in getAttribute, setAttribute and names.
    static inline const Reference type{modelKey, MIdentifierCRef::nonOwning(folderName)};
    static constexpr int32_t attributeCount = 2;
    static inline const MIdentifierCRef names[] = {"name", "order"};
    static constexpr int32_t types[] = {MValue::typeString, MValue::typeInteger};

    // This has no parent, and its reference is the bare type. describeStoreTestModel registers
    // this form as the prototype.
    Folder() : TestClass(Reference(), type) {}
    Folder(const Reference &parent, MUniqueId id) : TestClass(parent, Reference(type, id)) {}
    Folder(const Folder &) = default;

    // An index outside 0..1 gives an empty MValue, and setAttribute ignores it.
    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(name);
        case 1:
            return MValue(order);
        default:
            return MValue();
        }
    }
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setString(name, value);
            break;
        case 1:
            setInteger(order, value);
            break;
        default:
            break;
        }
    }
    using TestClass::assign;
    // Copies field by field only when asSameClass finds a Folder, and falls back to
    // MetaObject::assign otherwise. _partOf and _ref are copied too, so this object takes the
    // other's parent and identity, not just its values.
    MetaObject &assign(const MetaObject &other) override {
        if (const Folder *same = asSameClass<Folder>(other)) {
            _partOf = same->_partOf;
            _ref = same->_ref;
            name = same->name;
            order = same->order;
            return *this;
        }
        return MetaObject::assign(other);
    }

    MStringCRef name;
    int32_t order = 0;
};

class Item : public TestClass<Item> {
public:
    // Index 0 is order, index 1 is label and index 2 is value. SpecialItem relies on these
    // positions.
    static inline const Reference type{modelKey, MIdentifierCRef::nonOwning(itemName)};
    static constexpr int32_t attributeCount = 3;
    static inline const MIdentifierCRef names[] = {"order", "label", "value"};
    static constexpr int32_t types[] = {MValue::typeInteger, MValue::typeString,
                                        MValue::typeDouble};

    Item() : TestClass(Reference(), type) {}
    Item(const Reference &parent, MUniqueId id) : TestClass(parent, Reference(type, id)) {}
    Item(const Item &) = default;

    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(order);
        case 1:
            return MValue(label);
        case 2:
            return MValue(value);
        default:
            return MValue();
        }
    }
    void setAttribute(int32_t index, const MValue &newValue) override {
        switch (index) {
        case 0:
            setInteger(order, newValue);
            break;
        case 1:
            setString(label, newValue);
            break;
        case 2:
            setDouble(value, newValue);
            break;
        default:
            break;
        }
    }
    using TestClass::assign;
    MetaObject &assign(const MetaObject &other) override {
        if (const Item *same = asSameClass<Item>(other)) {
            assignItem(*same);
            return *this;
        }
        return MetaObject::assign(other);
    }

    int32_t order = 0;
    MStringCRef label;
    double value = 0.0;

protected:
    // Shared with SpecialItem, so the subclass copies the base fields the same way and adds only
    // weight.
    void assignItem(const Item &other) {
        _partOf = other._partOf;
        _ref = other._ref;
        order = other.order;
        label = other.label;
        value = other.value;
    }
};

// Deriving through Item lets Item's getAttribute and setAttribute serve indexes 0..2. That is why
// names and types here repeat Item's three entries first.
class SpecialItem : public TestClass<SpecialItem, Item> {
public:
    static inline const Reference type{modelKey, MIdentifierCRef::nonOwning(specialItemName)};
    static constexpr int32_t attributeCount = 4;
    static inline const MIdentifierCRef names[] = {"order", "label", "value", "weight"};
    static constexpr int32_t types[] = {MValue::typeInteger, MValue::typeString, MValue::typeDouble,
                                        MValue::typeInteger};

    // Item's default constructor has already set _ref to Item::type. This replaces it with
    // SpecialItem's type.
    SpecialItem() { _ref = type; }
    // The inherited Item constructor builds Reference(Item::type, id), and the body then swaps in
    // SpecialItem's type under the same id. For example, id 5 ends as Reference(SpecialItem::type,
    // 5).
    SpecialItem(const Reference &parent, MUniqueId id) : TestClass(parent, id) {
        _ref = Reference(type, id);
    }
    SpecialItem(const SpecialItem &) = default;

    MValue getAttribute(int32_t index) const override {
        // Index 3 is weight. Any other index, including an out-of-range one, goes to Item, which
        // answers an empty MValue for it.
        return index == 3 ? MValue(weight) : Item::getAttribute(index);
    }
    void setAttribute(int32_t index, const MValue &newValue) override {
        if (index == 3) {
            setInteger(weight, newValue);
        } else {
            Item::setAttribute(index, newValue);
        }
    }
    using Item::assign;
    MetaObject &assign(const MetaObject &other) override {
        if (const SpecialItem *same = asSameClass<SpecialItem>(other)) {
            assignItem(*same);
            weight = same->weight;
            return *this;
        }
        return MetaObject::assign(other);
    }

    int32_t weight = 0;
};

// Fixed ids of the description objects.
inline constexpr MUniqueId folderDescriptionId = 0x7100000000000001LL;
inline constexpr MUniqueId itemDescriptionId = 0x7100000000000002LL;
inline constexpr MUniqueId specialItemDescriptionId = 0x7100000000000003LL;

// Puts the model's description into the store (one transaction per object, as the builders do)
// and registers the three prototypes.
inline void describeStoreTestModel(MetaObjectStore &store) {
    // The model object goes in first, so that its reference can parent the class descriptions.
    model::MetaObjectModel modelObject(modelKey);
    store.put(modelObject);
    const Reference modelObjectReference = modelObject.getReference();
    // Each store.put here has no explicit transaction. The lambda returns the stored reference,
    // which serves as a parent for later descriptions and PartOf objects.
    auto describe = [&](const Reference &parent, MUniqueId id, const std::string &name,
                        int32_t maxOccurs) {
        model::MetaObject description(parent, id);
        description.setName(MIdentifierCRef(name));
        description.maxOccurs = maxOccurs;
        store.put(description);
        return description.getReference();
    };
    // Folder is given maxOccurs -1, and Item and SpecialItem are given 0.
    const Reference folder = describe(modelObjectReference, folderDescriptionId, folderName, -1);
    const Reference item = describe(modelObjectReference, itemDescriptionId, itemName, 0);
    // SpecialItem's description goes under Item's description rather than under the model.
    describe(item, specialItemDescriptionId, specialItemName, 0);
    // A PartOf is owned by a class description. Its type names the class that instances may stand
    // under.
    auto admit = [&](const Reference &owner, MUniqueId id, const Reference &parentClass) {
        model::PartOf partOf(owner, id);
        partOf.type = parentClass;
        store.put(partOf);
    };
    // Folder may stand under Folder, and Item may stand under Folder. SpecialItem's description
    // gets no PartOf of its own here.
    admit(folder, 0x7200000000000001LL, folder);
    admit(item, 0x7200000000000002LL, folder);
    // The prototypes are registered only after the descriptions are stored. Each prototype is a
    // default-constructed object whose reference is its class type.
    const auto metaModel = store.getMetaModel();
    metaModel->registerPrototype(Folder::type, MSimpleSharedPointer<MetaObject>(new Folder()));
    metaModel->registerPrototype(Item::type, MSimpleSharedPointer<MetaObject>(new Item()));
    metaModel->registerPrototype(SpecialItem::type,
                                 MSimpleSharedPointer<MetaObject>(new SpecialItem()));
}

} // namespace vorlund::storetest
