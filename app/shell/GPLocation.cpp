// Places as stored objects.
#include "app/shell/GPLocation.h"

#include "app/shell/GPStaticLocation.h"
#include "app/shell/SLManagedObject.h"

#include <cassert>

using namespace platform::persistence;

// Every accessor dereferences the object, so a null one is stopped here in debug builds.
GPLocation::GPLocation(std::shared_ptr<ManagedObject> object) : _object(std::move(object)) {
    assert(_object);
}

GPLocation GPLocation::initInContext(ManagedObjectContext &context) {
    return GPLocation(SLManagedObject::initInContext(className, context));
}

// Defined here beside its base: the class name "GPStaticLocation" loses its first two characters,
// so this inserts an object of entity "StaticLocation".
GPStaticLocation GPStaticLocation::initInContext(ManagedObjectContext &context) {
    return GPStaticLocation(SLManagedObject::initInContext(className, context));
}

std::optional<std::string> GPLocation::text(const char *key) const {
    // Any value that is not a string, a number included, reads as nothing.
    const auto *text = std::get_if<std::string>(&_object->value(key));
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

void GPLocation::setText(const char *key, const std::optional<std::string> &text) {
    // Nothing is stored as a default-constructed AttributeValue.
    _object->setValue(key, text ? AttributeValue(*text) : AttributeValue());
}

std::optional<double> GPLocation::number(const char *key) const {
    const AttributeValue &value = _object->value(key);
    if (const auto *real = std::get_if<double>(&value)) {
        return *real;
    }
    // Whole numbers are widened, so a stored 3 reads as 3.0.
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        return double(*integer);
    }
    return std::nullopt;
}

void GPLocation::setNumber(const char *key, std::optional<double> number) {
    _object->setValue(key, number ? AttributeValue(*number) : AttributeValue());
}
