// Attribute lookup over the generated class vocabularies.
#include "vorlund/metaobject/ClassVocabulary.h"

namespace vorlund {

namespace {

// Inherited indexes are answered by the declaring class, whose own table holds the text.
MStringCRef ownOrInheritedBound(const ClassVocabulary &vocabulary, int32_t signedIndex,
                                std::span<const MStringCRef> ClassVocabulary::*table) noexcept {
    const auto index = static_cast<size_t>(signedIndex);
    // The negative test comes before the unsigned compare, so a negative index never reaches the
    // cast value.
    if (signedIndex < 0 || index >= vocabulary.attributeCount()) {
        return MStringCRef::null();
    }
    const ClassVocabulary *declaring = &vocabulary;
    // Example: class A declares 2 attributes, B adds 3 (inherited 2), C adds 1 (inherited 5).
    // Index 3 on C: 3 < 5 moves to B, 3 < 2 fails, so B's table is read at 3 − 2 = 1.
    while (index < declaring->inheritedAttributeCount()) {
        declaring = declaring->superclass;
    }
    // The member pointer picks the minimum or maximum table of the declaring class.
    return (declaring->*table)[index - declaring->inheritedAttributeCount()];
}

} // namespace

MStringCRef ClassVocabulary::attributeMinimum(int32_t index) const noexcept {
    return ownOrInheritedBound(*this, index, &ClassVocabulary::minimumTexts);
}

MStringCRef ClassVocabulary::attributeMaximum(int32_t index) const noexcept {
    return ownOrInheritedBound(*this, index, &ClassVocabulary::maximumTexts);
}

bool ClassVocabulary::isKindOf(const ClassVocabulary &other) const noexcept {
    // Vocabularies are compared by address up the superclass chain, so a class is a kind of
    // itself.
    for (const ClassVocabulary *candidate = this; candidate; candidate = candidate->superclass) {
        if (candidate == &other) {
            return true;
        }
    }
    return false;
}

} // namespace vorlund
