// Entity names, object making and fetching by class, and dictionaries of objects.
#include "app/shell/SLManagedObject.h"

#include "app/shell/SLManagedObjectContext.h"
#include "platform/foundation/GenericException.h"
#include "platform/persistence/KeyedArchive.h"

#include <cassert>
#include <stdexcept>

using namespace platform::persistence;

namespace {

// Entity names are class names without their first two characters: "GPLocation" names the entity
// "Location".
constexpr std::size_t classPrefixLength = 2;

} // namespace

std::string SLManagedObject::entityName(std::string_view className) {
    // min keeps substr in range, so a one-character class name gives an empty entity name rather
    // than throwing std::out_of_range.
    return std::string(className.substr(std::min(className.size(), classPrefixLength)));
}

const EntityDescription *SLManagedObject::entityDescriptionInContext(std::string_view className,
                                                                     Context &context) {
    // Null when the context's model has no such entity; deleteAllInContext then deletes nothing.
    return context.coordinator()->model()->entity(entityName(className));
}

// The context is not used: the request names only the entity and runs in whichever context
// executes it.
SLFetchRequest SLManagedObject::fetchRequestInContext(std::string_view className, Context &) {
    return SLFetchRequest(entityName(className));
}

void SLManagedObject::deleteAllInContext(std::string_view className, Context &context) {
    if (const EntityDescription *entity = entityDescriptionInContext(className, context)) {
        SLManagedObjectContext::deleteAllInstancesInContextForEntity(context, *entity);
    }
}

std::shared_ptr<ManagedObject> SLManagedObject::initInContext(std::string_view className,
                                                              Context &context) {
    auto object = context.insertNewObject(entityName(className));
    if (!object) {
        // A failed insertion is raised as std::invalid_argument carrying the context's message,
        // never returned as a null object.
        throw std::invalid_argument(object.error());
    }
    return object.value();
}

std::uint64_t SLManagedObject::registerForChangeNotifications(const ManagedObject &object,
                                                              Context::ChangeObserver observer) {
    // Observers are added to the object's context, so the object must be in one; the returned
    // token is what unregisterForChangeNotifications takes.
    assert(object.context());
    return object.context()->addChangeObserver(std::move(observer));
}

void SLManagedObject::unregisterForChangeNotifications(const ManagedObject &object,
                                                       std::uint64_t token) {
    // With no context there is nothing to remove from, and the call does nothing.
    if (object.context()) {
        object.context()->removeChangeObserver(token);
    }
}

std::map<std::string, AttributeValue>
SLManagedObject::dictionaryRepresentation(const ManagedObject &object) {
    std::map<std::string, AttributeValue> dictionary;
    const auto &attributes = object.entity().attributes();
    for (std::size_t index = 0; index < attributes.size(); ++index) {
        // Values run parallel to the entity's attributes, by index.
        const AttributeValue &value = object.values()[index];
        // Unset attributes get no key at all rather than an empty value.
        if (std::holds_alternative<std::monostate>(value)) {
            continue;
        }
        const auto *held = std::get_if<ObjectPointer>(&value);
        if (!held) {
            // Values other than objects are copied as they are.
            dictionary[attributes[index].name] = value;
            continue;
        }
        const AttributeObject &other = **held;
        // Only objects of kind other go further; any other kind throws.
        if (other.kind() != AttributeObject::Kind::other) {
            throw platform::GenericException("Objects of type \"" + other.className() +
                                             "\" are not supported as Core Data attributes.");
        }
        // Such an object is accepted only for a transformable attribute that has a coding; its
        // dictionary value is then its keyed archive, not the object itself.
        if (attributes[index].type != AttributeType::transformable || !other.coding()) {
            throw platform::GenericException("Unsupported object type \"" + other.className() +
                                             "\". Objects must conform to the NSCoding protocol.");
        }
        dictionary[attributes[index].name] = KeyedArchive::archivedData(*other.coding());
    }
    return dictionary;
}
