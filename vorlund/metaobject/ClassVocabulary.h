// The constant vocabulary of one model class: its name, its type and model References and its
// attribute tables. Generated model classes answer their attribute interface from it, and code
// that must name or recognise a class compares against its constants.
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/Reference.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vorlund {

struct ClassVocabulary {
    const MIdentifierCRef &className;
    // {model key, class name, 0}
    const Reference &type;
    // {model key, "", 0}
    const Reference &model;
    // Every attribute of the class: the root class's first, then each subclass's down to this
    // one, each in declaration order. Empty for a class without attributes.
    std::span<const MIdentifierCRef> attributeNames;
    // One text per own attribute; "min" and "max" stand for no bound.
    std::span<const MStringCRef> minimumTexts;
    std::span<const MStringCRef> maximumTexts;
    // Null for a root class.
    const ClassVocabulary *superclass;

    constexpr size_t attributeCount() const noexcept { return attributeNames.size(); }
    constexpr size_t inheritedAttributeCount() const noexcept {
        return superclass ? superclass->attributeCount() : 0;
    }
    constexpr size_t ownAttributeCount() const noexcept {
        return attributeCount() - inheritedAttributeCount();
    }

    // The index of the attribute of exactly this name (bytes compared, case counts) in
    // attributeNames, or -1.
    int32_t indexOfAttribute(std::string_view name) const noexcept {
        return findAttribute(attributeNames, name);
    }
    int32_t indexOfAttribute(const MIdentifierCRef &name) const noexcept {
        return findAttribute(attributeNames, name.view());
    }
    int32_t indexOfAttribute(const char *name) const noexcept {
        return findAttribute(attributeNames, name);
    }
    // The same search over any attribute-names table. Inline: generated classes call it for
    // every lookup by name.
    static int32_t findAttribute(std::span<const MIdentifierCRef> names,
                                 std::string_view name) noexcept {
        // Length and first byte rule out almost every other name before the bytes are compared.
        if (name.empty()) {
            return -1;
        }
        for (size_t index = 0; index < names.size(); ++index) {
            const std::string_view candidate = names[index].view();
            if (candidate.size() == name.size() && candidate.front() == name.front() &&
                std::memcmp(candidate.data(), name.data(), name.size()) == 0) {
                return static_cast<int32_t>(index);
            }
        }
        return -1;
    }

    // The bound texts of attribute `index`, taken from the class that declares it. An index
    // outside the class's attributes has no bound text at all: the null String.
    MStringCRef attributeMinimum(int32_t index) const noexcept;
    MStringCRef attributeMaximum(int32_t index) const noexcept;

    // This class or one of its superclasses is `other`.
    bool isKindOf(const ClassVocabulary &other) const noexcept;
};

} // namespace vorlund
