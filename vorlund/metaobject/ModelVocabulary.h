// The class vocabularies of one model, in the order they are built (every superclass before
// its subclasses).
#pragma once

#include "vorlund/MUniqueId.h"
#include "vorlund/metaobject/ClassVocabulary.h"

#include <span>
#include <string_view>

namespace vorlund {

struct ModelVocabulary {
    std::string_view name;
    MUniqueId modelKey;
    std::span<const ClassVocabulary *const> classes;

    // The class with this name, or null.
    const ClassVocabulary *findClass(std::string_view className) const noexcept {
        for (const ClassVocabulary *vocabulary : classes) {
            if (vocabulary->className.view() == className) {
                return vocabulary;
            }
        }
        return nullptr;
    }
};

} // namespace vorlund
