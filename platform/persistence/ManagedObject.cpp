// Attribute access of stored objects.
#include "platform/persistence/ManagedObject.h"

#include "platform/persistence/ManagedObjectContext.h"

#include <stdexcept>
#include <string>

namespace platform::persistence {

// Both value vectors start with one empty value per attribute of the entity, so an index from
// indexOf is always in range for either of them.
ManagedObject::ManagedObject(const EntityDescription &entity, ManagedObjectContext *context)
    : _entity(&entity), _context(context), _values(entity.attributes().size()),
      _savedValues(entity.attributes().size()) {}

// A linear search by name over every attribute of the entity, inherited ones included; the index
// found is the position used in both _values and _savedValues.
std::size_t ManagedObject::indexOf(std::string_view key) const {
    const auto &attributes = _entity->attributes();
    for (std::size_t index = 0; index < attributes.size(); ++index) {
        if (attributes[index].name == key) {
            return index;
        }
    }
    throw std::invalid_argument("\"" + std::string(key) + "\" is no attribute of " +
                                _entity->name());
}

const AttributeValue &ManagedObject::value(std::string_view key) const {
    return _values[indexOf(key)];
}

void ManagedObject::setValue(std::string_view key, AttributeValue value) {
    const std::size_t index = indexOf(key);
    // The type is checked before anything is stored, so a throw leaves the old value in place; the
    // context hears of the change only once the new value is set, and lists the object as updated
    // at most once.
    if (!fitsAttributeType(value, _entity->attributes()[index].type)) {
        throw std::invalid_argument("the value does not fit the type of \"" + std::string(key) +
                                    "\" of " + _entity->name());
    }
    _values[index] = std::move(value);
    if (_context) {
        _context->objectChanged(*this);
    }
}

std::string ManagedObject::description() const {
    std::string text = _entity->name() + " {";
    const auto &attributes = _entity->attributes();
    for (std::size_t index = 0; index < attributes.size(); ++index) {
        text += attributes[index].name + " = " + attributeValueText(_values[index]) + "; ";
    }
    return text + "}";
}

} // namespace platform::persistence
