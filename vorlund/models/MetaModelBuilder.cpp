// The one routine that writes a model definition into a store, and the two models it builds.
#include "vorlund/models/MetaModelBuilder.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/BuiltInModelVocabulary.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/model/Element.h"
#include "vorlund/metaobject/model/MetaObject.h"
#include "vorlund/metaobject/model/MetaObjectModel.h"
#include "vorlund/metaobject/model/PartOf.h"

#include <vector>

namespace vorlund::models {

namespace {

// Model id of the built-in types; typeReferenceOfCode puts it into every type Reference it makes.
constexpr MUniqueId builtInModelKey = 1;

// Writes the value read from the text into the attribute of that name; an object that has no
// such attribute is left as it is.
void setByName(MetaObject &object, const MIdentifierCRef &name, int32_t type,
               const MStringCRef &text) {
    // A negative index means the class has no attribute of that name, so the text is not even
    // converted.
    const int32_t index = object.indexOfAttribute(name);
    if (index >= 0) {
        object.setAttribute(index, MValue::fromString(type, text));
    }
}

MDateTime dateOf(const wchar_t *text) {
    // Parses through dateTimeFromText, so an exception from reading the text reaches the caller of
    // dateOf.
    return dateTimeFromText(MStringCRef(text)).getDateTime();
}

// The description of each class already described, so that a subclass finds its parent.
struct DescribedClass {
    // Compared by address in ownerOf, so a class is matched only through the same vocabulary
    // object its definition refers to.
    const ClassVocabulary *vocabulary;
    Reference description;
};

Reference ownerOf(const ClassDefinition &definition, const std::vector<DescribedClass> &described,
                  const Reference &modelObject) {
    // A class without a superclass is described under the model object, and a subclass under its
    // superclass's description, found by a linear search of the classes described so far. For
    // example, with A already described and B's superclass A, B's description is parented by A's.
    if (!definition.vocabulary.superclass) {
        return modelObject;
    }
    for (const DescribedClass &candidate : described) {
        if (candidate.vocabulary == definition.vocabulary.superclass) {
            return candidate.description;
        }
    }
    // The definitions are generated with every superclass first, so this is a broken table.
    throw MetaStoreException(MetaStoreException::notFoundOrMalformed,
                             "vorlund/models/MetaModelBuilder", __LINE__);
}

void describeAttributes(MetaObjectStore &target, const ClassDefinition &definition,
                        const MetaObject &prototype, const Reference &description) {
    // Own attribute names follow the inherited ones in the vocabulary's list. With 3 inherited and
    // 2 own attributes, the names are read at indexes 3 and 4.
    const size_t first = definition.vocabulary.inheritedAttributeCount();
    for (size_t own = 0; own < definition.attributes.size(); ++own) {
        const AttributeDefinition &attribute = definition.attributes[own];
        const MIdentifierCRef &name = definition.vocabulary.attributeNames[first + own];
        // Type, default text and bounds are all read from the prototype by this index, so they
        // describe the values a new object of the class starts with.
        const int32_t index = prototype.indexOfAttribute(name);
        // Each element is parented by the class description and keyed by the definition's uid for
        // that attribute.
        model::Element element(description, attribute.uid);
        element.setName(name);
        element.type = typeReferenceOfCode(prototype.getAttributeType(index));
        element.defaultText = prototype.getAttribute(index).toString();
        element.minimum = prototype.getAttributeMin(index);
        element.maximum = prototype.getAttributeMax(index);
        element.creationDate = dateOf(attribute.creationDate);
        target.put(element);
    }
}

void describeContainers(MetaObjectStore &target, const ClassDefinition &definition,
                        const Reference &description) {
    namespace names = BuiltInModelVocabulary::PartOf;
    for (const ContainmentDefinition &rule : definition.containers) {
        // Each rule becomes a PartOf under the class description. Its type and date are set from
        // text by attribute name, and maxOccurs is never set here.
        MSimpleSharedPointer<model::PartOf> partOf(new model::PartOf(description, rule.uid));
        setByName(*partOf, names::typeAttribute, MValue::typeReference,
                  MStringCRef(rule.containerText));
        setByName(*partOf, names::creationDateAttribute, MValue::typeDateTime,
                  MStringCRef(rule.creationDate));
        target.put(MSimpleSharedPointer<MetaObject>(partOf));
    }
}

} // namespace

Reference typeReferenceOfCode(int32_t typeCode) {
    const char *name = MValue::typeName(typeCode);
    // A code with no type name gives a null name and throws, so no Reference is built for it.
    if (!name) {
        throw MetaStoreException(MetaStoreException::notComparableOrWritable, "vorlund/Reference",
                                 192);
    }
    return Reference(builtInModelKey, MIdentifierCRef(name), 0);
}

MValue dateTimeFromText(const MStringCRef &text) {
    MValue value;
    // Any exception from the parse is rethrown, so the function returns only a value that was
    // read.
    try {
        MValue::fromString(value, MValue::typeDateTime, text);
    } catch (...) {
        value = MValue();
        throw;
    }
    return value;
}

void buildMetaModel(const MSimpleSharedPointer<MetaObjectStore> &store,
                    const MetaModelDefinition &definition) {
    // Descriptions go into the meta-model's own store, not into `store` itself.
    const MSimpleSharedPointer<MetaObjectMetaModel> metaModel = store->getMetaModel();
    const MSimpleSharedPointer<MetaObjectStore> target = metaModel->getStore();

    namespace modelNames = BuiltInModelVocabulary::MetaObjectModel;
    MSimpleSharedPointer<model::MetaObjectModel> modelObject(
        new model::MetaObjectModel(definition.uid));
    // Only name, author and the two dates are set; institution and description keep their
    // defaults.
    setByName(*modelObject, modelNames::nameAttribute, MValue::typeString,
              MStringCRef(definition.name));
    setByName(*modelObject, modelNames::authorAttribute, MValue::typeString,
              MStringCRef(definition.author));
    setByName(*modelObject, modelNames::modificationDateAttribute, MValue::typeDateTime,
              MStringCRef(definition.modificationDate));
    setByName(*modelObject, modelNames::creationDateAttribute, MValue::typeDateTime,
              MStringCRef(definition.creationDate));
    target->put(MSimpleSharedPointer<MetaObject>(modelObject));
    const Reference modelReference = modelObject->getReference();

    std::vector<DescribedClass> described;
    // Classes are handled in the definition's order, which ownerOf relies on: a subclass met
    // before its superclass makes it throw.
    for (const ClassDefinition &classDefinition : definition.classes) {
        // Released on every way out: a prototype the meta-model has not taken goes with it.
        MSimpleSharedPointer<MetaObject> prototype = classDefinition.makePrototype();

        // The parent comes from ownerOf and the instance id is the class uid; the name is the type
        // name the prototype carries.
        model::MetaObject description(ownerOf(classDefinition, described, modelReference),
                                      classDefinition.uid);
        description.setName(prototype->getType().type);
        description.maxOccurs = classDefinition.maxOccurs;
        description.abstract = classDefinition.abstract;
        description.creationDate = dateOf(classDefinition.creationDate);
        target->put(description);
        // Recorded right after the put so that later subclasses find this description as their
        // parent.
        described.push_back({&classDefinition.vocabulary, description.getReference()});

        // Attributes are described while the prototype is still held, since describeAttributes
        // reads from it.
        describeAttributes(*target, classDefinition, *prototype, description.getReference());
        // An abstract class gets a description and attribute elements but no registered prototype.
        if (!classDefinition.abstract) {
            metaModel->registerPrototype(prototype->getType(), prototype);
        }
        prototype = MSimpleSharedPointer<MetaObject>();
        // Containment rules come last, after the prototype is released.
        describeContainers(*target, classDefinition, description.getReference());
    }
}

void buildSensorModel(const MSimpleSharedPointer<MetaObjectStore> &store) {
    // Builds the fixed sensor model definition into the given store's meta-model; buildGLDrawModel
    // does the same with the GLDraw definition.
    buildMetaModel(store, sensorModelDefinition);
}

void buildGLDrawModel(const MSimpleSharedPointer<MetaObjectStore> &store) {
    buildMetaModel(store, glDrawModelDefinition);
}

} // namespace vorlund::models
