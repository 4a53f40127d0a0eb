// One object of an entity, living in one context: its attribute values, and whether it is new,
// changed or deleted there. Like its context, an object is used on its context's queue only.
#pragma once

#include "platform/persistence/AttributeValue.h"
#include "platform/persistence/ManagedObjectModel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::persistence {

class ManagedObjectContext;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return *_entity; }
    // The row of the object in the store; 0 until it is first saved.
    std::int64_t objectId() const { return _id; }
    // Null once the object was deleted and saved, or its insertion rolled back.
    ManagedObjectContext *context() const { return _context; }

    // The value of an attribute (the empty value when it has none); throws std::invalid_argument
    // for a key that is no attribute of the entity.
    const AttributeValue &value(std::string_view key) const;
    // Throws std::invalid_argument for a key that is no attribute of the entity or a value that
    // does not fit the attribute's type (see fitsAttributeType).
    void setValue(std::string_view key, AttributeValue value);
    // In the order of the entity's attributes.
    const std::vector<AttributeValue> &values() const { return _values; }

    // The entity's name and every attribute with its value: "Note {title = \"x\"; count = nil; }".
    std::string description() const;

    bool isInserted() const { return _inserted; }
    bool isUpdated() const { return _updated; }
    bool isDeleted() const { return _deleted; }

private:
    friend class ManagedObjectContext;
    ManagedObject(const EntityDescription &entity, ManagedObjectContext *context);
    std::size_t indexOf(std::string_view key) const;

    const EntityDescription *_entity;
    ManagedObjectContext *_context;
    std::int64_t _id = 0;
    std::vector<AttributeValue> _values;
    // The values as last saved or fetched, for a rollback.
    std::vector<AttributeValue> _savedValues;
    bool _inserted = false;
    bool _updated = false;
    bool _deleted = false;
};

} // namespace platform::persistence
