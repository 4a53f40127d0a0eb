// The coding interface: an object that writes its state into a keyed archive and is made again
// from one. A class registers a maker under its class name (KeyedArchive::registerClass) so that
// an archive can be read back into an object of the class.
#pragma once

#include "platform/persistence/AttributeObject.h"

namespace platform::persistence {

class KeyedArchive;

class Coding : public AttributeObject {
public:
    const Coding *coding() const override { return this; }
    // Writes the object's state under keys of its own.
    virtual void encode(KeyedArchive &archive) const = 0;
};

} // namespace platform::persistence
