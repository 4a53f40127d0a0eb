// The address of a model, a class in a model, or one object of a class.
//
//   none     {-1, "", 0}        no object, no parent
//   model    {key, "", 0}
//   class    {key, name, 0}
//   object   {key, name, id}    id never 0 or -1
#pragma once

#include "vorlund/MHash.h"
#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MUniqueId.h"

#include <string_view>

namespace vorlund {

class Reference {
public:
    // The none Reference.
    Reference() noexcept = default;
    constexpr Reference(MUniqueId model, const MIdentifierCRef &className,
                        MUniqueId instance = 0) noexcept
        : modelId(model), type(className), instanceId(instance) {}
    // The object of the given class Reference with the given instance id.
    Reference(const Reference &classReference, MUniqueId instance) noexcept
        : modelId(classReference.modelId), type(classReference.type), instanceId(instance) {}

    Reference(const Reference &) noexcept = default;
    Reference(Reference &&) noexcept = default;
    // Replaces the class name only when the names are different text objects.
    Reference &operator=(const Reference &other) noexcept {
        if (this != &other) {
            modelId = other.modelId;
            if (!type.sharesPayloadWith(other.type)) {
                type = other.type;
            }
            instanceId = other.instanceId;
        }
        return *this;
    }
    Reference &operator=(Reference &&) noexcept = default;

    bool isNone() const noexcept { return modelId == -1 && type.empty() && instanceId == 0; }
    bool isModel() const noexcept { return modelId != -1 && type.empty() && instanceId == 0; }
    bool isClass() const noexcept { return modelId != -1 && !type.empty() && instanceId == 0; }
    bool isObject() const noexcept { return !type.empty() && instanceId != 0; }

    // {model, class name, 0}; throws 0x40000014 for the none Reference and for a Reference
    // without class name.
    Reference getTypeReference() const;

    // The text form: "@", the model key in hexadecimal and ":" unless the key is -1, the class
    // name, then "#" and the id in hexadecimal unless the id is 0. The none Reference gives "@".
    MStringCRef toString() const;
    // Reads the text form, a built-in type name (a class Reference of model 1) or a model key in
    // hexadecimal. The empty text gives the none Reference; "@" alone gives {0, "", 0}. Throws
    // 0x40000012 for a text that is none of these.
    static Reference fromString(const MStringCRef &text);

    // Same model key and same class name; ids are ignored.
    bool sameType(const Reference &other) const noexcept {
        return modelId == other.modelId && type == other.type;
    }

    // Object References are equal exactly when their ids are; otherwise the model keys and the
    // class names decide.
    friend bool operator==(const Reference &a, const Reference &b) noexcept {
        if (a.instanceId != 0 || b.instanceId != 0) {
            return a.instanceId == b.instanceId;
        }
        return a.modelId == b.modelId && a.type == b.type;
    }

    // Model key, then class name (bytewise, shorter first), then instance id. Not the order of
    // equality: equal object References of different class names are ordered by their names.
    friend bool operator<(const Reference &a, const Reference &b) noexcept {
        if (a.modelId != b.modelId) {
            return a.modelId < b.modelId;
        }
        if (a.type == b.type) {
            return a.instanceId < b.instanceId;
        }
        return a.type.view() < b.type.view();
    }

    MUniqueId modelId = -1;
    MIdentifierCRef type;
    MUniqueId instanceId = 0;
};

// The id when there is one, else the model key for a model Reference, else the class name's hash.
// Equal References therefore hash alike.
template <> struct MHash<Reference> {
    uint32_t operator()(const Reference &key) const noexcept {
        if (key.instanceId != 0) {
            return static_cast<uint32_t>(key.instanceId);
        }
        if (key.type.empty()) {
            return static_cast<uint32_t>(key.modelId);
        }
        return hashIdentifierBytes(key.type.view());
    }
};

} // namespace vorlund
