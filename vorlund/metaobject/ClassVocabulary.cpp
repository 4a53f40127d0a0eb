// Attribute lookup over the generated class vocabularies.
#include "vorlund/metaobject/ClassVocabulary.h"

namespace vorlund {

namespace {

// Inherited indexes are answered by the declaring class, whose own table holds the text.
MStringCRef ownOrInheritedBound(const ClassVocabulary &vocabulary, size_t index,
                                std::span<const MStringCRef> ClassVocabulary::*table) noexcept {
    if (index >= vocabulary.attributeCount()) {
        return MStringCRef::null();
    }
    const ClassVocabulary *declaring = &vocabulary;
    while (index < declaring->inheritedAttributeCount()) {
        declaring = declaring->superclass;
    }
    return (declaring->*table)[index - declaring->inheritedAttributeCount()];
}

} // namespace

int32_t ClassVocabulary::indexOfAttribute(std::string_view name) const noexcept {
    for (size_t index = 0; index < attributeNames.size(); ++index) {
        if (attributeNames[index] == name) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

MStringCRef ClassVocabulary::attributeMinimum(size_t index) const noexcept {
    return ownOrInheritedBound(*this, index, &ClassVocabulary::minimumTexts);
}

MStringCRef ClassVocabulary::attributeMaximum(size_t index) const noexcept {
    return ownOrInheritedBound(*this, index, &ClassVocabulary::maximumTexts);
}

bool ClassVocabulary::isKindOf(const ClassVocabulary &other) const noexcept {
    for (const ClassVocabulary *candidate = this; candidate; candidate = candidate->superclass) {
        if (candidate == &other) {
            return true;
        }
    }
    return false;
}

} // namespace vorlund
