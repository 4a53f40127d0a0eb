// An object as an attribute value holds it: a collection (a dictionary or an array), an object
// that can be written into a keyed archive (Coding), or any other object. Only transformable
// attributes hold objects, and the store keeps them as their keyed archives.
#pragma once

#include <string>

namespace platform::persistence {

class Coding;

class AttributeObject {
public:
    enum class Kind { dictionary, array, other };

    virtual ~AttributeObject() = default;
    // The name of the object's class, as messages and archives give it.
    virtual std::string className() const = 0;
    virtual Kind kind() const { return Kind::other; }
    // The object's coding interface; null when it has none and so cannot be archived.
    virtual const Coding *coding() const { return nullptr; }
};

} // namespace platform::persistence
