// Reading a model file and linking its entities.
#include "platform/persistence/ManagedObjectModel.h"

#include "platform/foundation/PropertyListFile.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <set>

namespace platform::persistence {
namespace {

// Every type a model may use; readEntity casts the file's unsigned number to AttributeType and
// keeps it only when it equals one of these.
constexpr AttributeType knownTypes[] = {
    AttributeType::integer16,  AttributeType::integer32,    AttributeType::integer64,
    AttributeType::decimal,    AttributeType::doubleType,   AttributeType::floatType,
    AttributeType::string,     AttributeType::boolean,      AttributeType::date,
    AttributeType::binaryData, AttributeType::transformable};

std::optional<std::string> stringEntry(plist_t dictionary, const char *key) {
    return propertyListString(plist_dict_get_item(dictionary, key));
}

// An entity as read from the file: its parent still a name, and only the attributes declared on
// it, not inherited ones.
struct EntityEntry {
    std::string name;
    std::string parent;
    std::vector<AttributeDescription> ownAttributes;
};

// The name must be an identifier and the parent may be absent (an empty string means no parent);
// the attributes key may be absent too, giving no attributes, but when present it must be an
// array.
Outcome<EntityEntry> readEntity(plist_t node) {
    if (plist_get_node_type(node) != PLIST_DICT) {
        return Failure{"an entity is not a dictionary"};
    }
    EntityEntry entry;
    entry.name = stringEntry(node, "name").value_or("");
    if (!isModelIdentifier(entry.name)) {
        return Failure{"entity name \"" + entry.name + "\" is not an identifier"};
    }
    entry.parent = stringEntry(node, "parent").value_or("");
    plist_t attributes = plist_dict_get_item(node, "attributes");
    if (attributes && plist_get_node_type(attributes) != PLIST_ARRAY) {
        return Failure{"the attributes of \"" + entry.name + "\" are not an array"};
    }
    for (uint32_t index = 0; attributes && index < plist_array_get_size(attributes); ++index) {
        plist_t attribute = plist_array_get_item(attributes, index);
        AttributeDescription description;
        // An attribute that is not a dictionary, or lacks a name, gets an empty name and fails the
        // identifier test below; a missing or non-unsigned type leaves number at 0, accepted only
        // if 0 casts to a known type.
        description.name = plist_get_node_type(attribute) == PLIST_DICT
                               ? stringEntry(attribute, "name").value_or("")
                               : "";
        plist_t type = plist_get_node_type(attribute) == PLIST_DICT
                           ? plist_dict_get_item(attribute, "type")
                           : nullptr;
        uint64_t number = 0;
        if (type && plist_get_node_type(type) == PLIST_UINT) {
            plist_get_uint_val(type, &number);
        }
        const auto known = std::find(std::begin(knownTypes), std::end(knownTypes),
                                     static_cast<AttributeType>(number));
        // The first bad attribute fails the whole entity, its position counted from 0 in the
        // message.
        if (!isModelIdentifier(description.name) || known == std::end(knownTypes)) {
            return Failure{"attribute " + std::to_string(index) + " of \"" + entry.name +
                           "\" needs an identifier for a name and a known type"};
        }
        description.type = *known;
        entry.ownAttributes.push_back(description);
    }
    return entry;
}

} // namespace

// The position of an entity in the model, which parse keeps equal to the position of its entry in
// the file.
std::size_t ManagedObjectModel::indexOf(const ManagedObjectModel &model,
                                        const EntityDescription *entity) {
    const auto found = std::find_if(model._entities.begin(), model._entities.end(),
                                    [&](const auto &e) { return e.get() == entity; });
    assert(found != model._entities.end());
    return std::size_t(found - model._entities.begin());
}

bool isModelIdentifier(std::string_view name) {
    // A letter first, then letters, digits or underscores, judged by the C character functions:
    // "a1_" passes, "_a", "1a" and "" do not.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool fitsAttributeType(const AttributeValue &value, AttributeType type) {
    // The empty value fits any type, and integers fit the real-valued types and dates too: 5 fits
    // doubleType, but 5.0 does not fit integer32.
    if (std::holds_alternative<std::monostate>(value)) {
        return true;
    }
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        return std::holds_alternative<std::int64_t>(value);
    case AttributeType::decimal:
    case AttributeType::doubleType:
    case AttributeType::floatType:
    case AttributeType::date:
        return std::holds_alternative<double>(value) || std::holds_alternative<std::int64_t>(value);
    case AttributeType::string:
        return std::holds_alternative<std::string>(value);
    case AttributeType::boolean:
        return std::holds_alternative<bool>(value);
    case AttributeType::binaryData:
        return std::holds_alternative<Bytes>(value);
    case AttributeType::transformable:
        return std::holds_alternative<Bytes>(value) || std::holds_alternative<ObjectPointer>(value);
    }
    return false;
}

// Follows parents to the top; parse rejects parent cycles, so the walk ends.
const EntityDescription &EntityDescription::root() const {
    const EntityDescription *entity = this;
    while (entity->_parent) {
        entity = entity->_parent;
    }
    return *entity;
}

const AttributeDescription *EntityDescription::attribute(std::string_view name) const {
    const auto found = std::find_if(_attributes.begin(), _attributes.end(),
                                    [&](const AttributeDescription &a) { return a.name == name; });
    return found == _attributes.end() ? nullptr : &*found;
}

const EntityDescription *ManagedObjectModel::entity(std::string_view name) const {
    const auto found = std::find_if(_entities.begin(), _entities.end(),
                                    [&](const auto &entity) { return entity->name() == name; });
    return found == _entities.end() ? nullptr : found->get();
}

Outcome<std::shared_ptr<const ManagedObjectModel>>
ManagedObjectModel::load(const std::filesystem::path &folder, const std::string &name) {
    // The ".momd" name is tried before ".mom" and the first regular file wins; an error while
    // checking counts as no file.
    for (const char *extension : {".momd", ".mom"}) {
        const std::filesystem::path file = folder / (name + extension);
        std::error_code ignored;
        if (std::filesystem::is_regular_file(file, ignored)) {
            return read(file);
        }
    }
    return Failure{"no model \"" + name + "\" in " + folder.string()};
}

Outcome<std::shared_ptr<const ManagedObjectModel>>
ManagedObjectModel::read(const std::filesystem::path &file) {
    PropertyListReading reading = readPropertyListDictionary(file);
    if (reading.outcome != PropertyListReading::Outcome::read) {
        return Failure{"cannot read the model " + file.string() +
                       (reading.problem.empty() ? "" : ": " + reading.problem)};
    }
    // The file is turned into XML text and parsed, so file and text models pass through the same
    // checks.
    return parse(propertyListXml(reading.root.get()));
}

Outcome<std::shared_ptr<const ManagedObjectModel>>
ManagedObjectModel::parse(std::string_view text) {
    PropertyListReading reading = parsePropertyListDictionary(text);
    if (reading.outcome != PropertyListReading::Outcome::read) {
        return Failure{"the model is no property list: " + reading.problem};
    }
    plist_t entities = plist_dict_get_item(reading.root.get(), "entities");
    if (!entities || plist_get_node_type(entities) != PLIST_ARRAY) {
        return Failure{"the model has no array of entities"};
    }
    std::vector<EntityEntry> entries;
    std::set<std::string> names;
    for (uint32_t index = 0; index < plist_array_get_size(entities); ++index) {
        auto entry = readEntity(plist_array_get_item(entities, index));
        if (!entry) {
            return Failure{entry.error()};
        }
        if (!names.insert(entry.value().name).second) {
            return Failure{"entity \"" + entry.value().name + "\" is defined twice"};
        }
        entries.push_back(std::move(entry).value());
    }
    // Every entity is made before parents are linked, so a parent may be declared after its child;
    // entities are owned through unique_ptr, so parent and family pointers stay valid as the
    // vector grows.
    std::shared_ptr<ManagedObjectModel> model(new ManagedObjectModel);
    for (const EntityEntry &entry : entries) {
        model->_entities.push_back(std::unique_ptr<EntityDescription>(new EntityDescription));
        model->_entities.back()->_name = entry.name;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].parent.empty()) {
            continue;
        }
        const EntityDescription *parent = model->entity(entries[index].parent);
        if (!parent) {
            return Failure{"the parent \"" + entries[index].parent + "\" of \"" +
                           entries[index].name + "\" is no entity of the model"};
        }
        model->_entities[index]->_parent = parent;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EntityDescription &entity = *model->_entities[index];
        // The chain of entry indexes from the root down to the entity; longer than the model
        // means a cycle.
        std::vector<std::size_t> chain;
        // The walk prepends each link, so the chain ends root first; with A under B and B under A
        // in a 2-entity model, the chain reaches 2 entries while links remain and the cycle is
        // reported.
        for (const EntityDescription *link = &entity; link; link = link->_parent) {
            if (chain.size() == entries.size()) {
                return Failure{"the parents of \"" + entity.name() + "\" form a cycle"};
            }
            chain.insert(chain.begin(), indexOf(*model, link));
        }
        // Attributes are copied root first, so inherited ones come before the entity's own, and a
        // name repeated anywhere along the chain fails; each link on the chain, the entity itself
        // included, records the entity in its family, so a family holds an entity and everything
        // under it in model order.
        for (const std::size_t link : chain) {
            for (const AttributeDescription &attribute : entries[link].ownAttributes) {
                if (entity.attribute(attribute.name)) {
                    return Failure{"attribute \"" + attribute.name + "\" of \"" + entity.name() +
                                   "\" is defined twice"};
                }
                entity._attributes.push_back(attribute);
            }
            model->_entities[link]->_family.push_back(&entity);
        }
    }
    return std::shared_ptr<const ManagedObjectModel>(std::move(model));
}

} // namespace platform::persistence
