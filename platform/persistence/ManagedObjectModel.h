// A data model: its entities, each with an optional parent entity and attributes of their own
// and inherited. Read from a model file of our own, an XML property list:
//
//   <dict><key>entities</key><array>
//     <dict><key>name</key><string>StaticLocation</string>
//           <key>parent</key><string>Location</string>          (optional)
//           <key>attributes</key><array>
//             <dict><key>name</key><string>latitude</string>
//                   <key>type</key><integer>500</integer></dict>   (AttributeType numbers)
//           </array></dict>
//   </array></dict>
//
// Entity and attribute names are identifiers (a letter, then letters, digits and '_'), so that
// they can name tables and columns; a parent must be an entity of the file, without cycles.
#pragma once

#include "platform/Outcome.h"
#include "platform/persistence/AttributeValue.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::persistence {

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::string;
};

class EntityDescription {
public:
    const std::string &name() const { return _name; }
    // Null for a root entity.
    const EntityDescription *parent() const { return _parent; }
    // The entity at the top of this one's parent chain (itself for a root).
    const EntityDescription &root() const;
    // Own and inherited attributes, inherited first, by name.
    const std::vector<AttributeDescription> &attributes() const { return _attributes; }
    const AttributeDescription *attribute(std::string_view name) const;
    // This entity and every entity below it.
    const std::vector<const EntityDescription *> &family() const { return _family; }

private:
    friend class ManagedObjectModel;
    std::string _name;
    const EntityDescription *_parent = nullptr;
    std::vector<AttributeDescription> _attributes;
    std::vector<const EntityDescription *> _family;
};

class ManagedObjectModel {
public:
    // The model named name in a folder: "<name>.momd", else "<name>.mom".
    static Outcome<std::shared_ptr<const ManagedObjectModel>>
    load(const std::filesystem::path &folder, const std::string &name);
    static Outcome<std::shared_ptr<const ManagedObjectModel>>
    read(const std::filesystem::path &file);
    static Outcome<std::shared_ptr<const ManagedObjectModel>> parse(std::string_view text);

    ManagedObjectModel(const ManagedObjectModel &) = delete;
    ManagedObjectModel &operator=(const ManagedObjectModel &) = delete;

    // In the order of the file.
    const std::vector<std::unique_ptr<EntityDescription>> &entities() const { return _entities; }
    const EntityDescription *entity(std::string_view name) const;

private:
    ManagedObjectModel() = default;
    static std::size_t indexOf(const ManagedObjectModel &model, const EntityDescription *entity);
    std::vector<std::unique_ptr<EntityDescription>> _entities;
};

// Whether a name can name an entity or an attribute.
bool isModelIdentifier(std::string_view name);

} // namespace platform::persistence
