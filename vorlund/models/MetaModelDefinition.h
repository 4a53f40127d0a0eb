// The fixed values of one model definition, in the order the model builder describes them: the
// model object, then per class its uid, flags, date, prototype maker, the uids and dates of its
// own attributes and its containment rules. Names, superclasses and bound texts come from the
// classes' vocabularies and prototypes, so they are not repeated here. The definitions are
// generated from the model's definition table (tools/generate_model_classes.py).
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/metaobject/ClassVocabulary.h"
#include "vorlund/metaobject/MetaObject.h"

#include <cstdint>
#include <span>

namespace vorlund::models {

// One attribute a class declares itself, in the class's attribute order.
struct AttributeDefinition {
    MUniqueId uid;
    const wchar_t *creationDate;
};

// A rule that lets objects of the class stand under objects of a containing class.
struct ContainmentDefinition {
    MUniqueId uid;
    // The Reference text of the containing class's description: "@1:MetaObject#<uid>".
    const wchar_t *containerText;
    const wchar_t *creationDate;
};

struct ClassDefinition {
    const ClassVocabulary &vocabulary;
    MUniqueId uid;
    int32_t maxOccurs;
    // An abstract class is described, but the meta-model gets no prototype of it.
    bool abstract;
    const wchar_t *creationDate;
    // A new object of the class in its default state.
    MSimpleSharedPointer<MetaObject> (*makePrototype)();
    std::span<const AttributeDefinition> attributes;
    std::span<const ContainmentDefinition> containers;
};

struct MetaModelDefinition {
    const wchar_t *name;
    MUniqueId uid;
    const wchar_t *author;
    const wchar_t *modificationDate;
    const wchar_t *creationDate;
    // Every superclass before its subclasses.
    std::span<const ClassDefinition> classes;
};

template <class Class> MSimpleSharedPointer<MetaObject> makePrototype() {
    return MSimpleSharedPointer<MetaObject>(new Class());
}

extern const MetaModelDefinition sensorModelDefinition;
extern const MetaModelDefinition glDrawModelDefinition;

} // namespace vorlund::models
