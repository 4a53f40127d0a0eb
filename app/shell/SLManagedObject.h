// What every stored class of the shell shares: its entity is named after the class without the
// two-letter class prefix ("GPStaticLocation" keeps "StaticLocation"); new objects are made in
// a context by class, every object of a class can be fetched or deleted, an object can follow
// its context's changes, and an object turns into a dictionary of its attribute values.
#pragma once

#include "app/shell/SLFetchRequest.h"
#include "platform/persistence/ManagedObjectContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class SLManagedObject {
public:
    using Context = platform::persistence::ManagedObjectContext;
    using ManagedObject = platform::persistence::ManagedObject;
    using AttributeValue = platform::persistence::AttributeValue;

    static std::string entityName(std::string_view className);
    // Null when the context's model has no such entity.
    static const platform::persistence::EntityDescription *
    entityDescriptionInContext(std::string_view className, Context &context);
    static SLFetchRequest fetchRequestInContext(std::string_view className, Context &context);
    // Fetches every object of the class and deletes it from the context (no save; a failing
    // fetch deletes nothing).
    static void deleteAllInContext(std::string_view className, Context &context);
    // A new object of the class's entity, inserted into the context; throws std::invalid_argument
    // when the model has no such entity.
    static std::shared_ptr<ManagedObject> initInContext(std::string_view className,
                                                        Context &context);

    // The observer hears every batch of changes of the object's own context, until unregistered
    // with the token.
    static std::uint64_t registerForChangeNotifications(const ManagedObject &object,
                                                        Context::ChangeObserver observer);
    static void unregisterForChangeNotifications(const ManagedObject &object, std::uint64_t token);

    // Every attribute that has a value, by name: numbers, texts, dates and bytes as they are,
    // an object with the coding interface in a transformable attribute as its keyed archive.
    // Throws platform::GenericException for a dictionary or an array, and for any other object.
    static std::map<std::string, AttributeValue>
    dictionaryRepresentation(const ManagedObject &object);
};
