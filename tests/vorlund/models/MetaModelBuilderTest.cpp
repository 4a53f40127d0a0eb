// The meta-model builders: what the SensorModel and the GLDrawModel leave in a fresh store (the
// description objects, their fixed uids, dates, defaults and bound texts, the containment rules)
// and the prototypes from which the store's meta-model makes objects by class name.
#include "tests/support/ScopedTimeZone.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/metaobject/model/Element.h"
#include "vorlund/metaobject/model/MetaObject.h"
#include "vorlund/metaobject/model/MetaObjectModel.h"
#include "vorlund/metaobject/model/PartOf.h"
#include "vorlund/models/GLDrawModelVocabulary.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/models/SensorModelVocabulary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vorlund;
using namespace vorlund::models;

namespace {

// Converts the literal uids in the tables below to the store's id type.
MUniqueId uid(uint64_t value) {
    return static_cast<MUniqueId>(value);
}

// Addresses a class description: the meta-model's MetaObject class with the given instance uid.
// The next two helpers do the same for element descriptions and containment rules.
Reference classDescription(uint64_t id) {
    return Reference(model::MetaObject::vocabulary.type, uid(id));
}
Reference elementDescription(uint64_t id) {
    return Reference(model::Element::vocabulary.type, uid(id));
}
Reference containmentRule(uint64_t id) {
    return Reference(model::PartOf::vocabulary.type, uid(id));
}

// Wide text form of a value, used to compare dates and default texts by their printed form.
std::wstring textOf(const MValue &value) {
    return std::wstring(value.toString().view());
}

// Runs one model builder on a new, empty store. The tests make one per model, or one per time zone
// where the build depends on the zone.
struct BuiltStore {
    explicit BuiltStore(void (*build)(const MSimpleSharedPointer<MetaObjectStore> &)) {
        build(store);
    }
    // An empty parent Reference makes the count cover the whole store rather than one object's
    // children.
    int32_t countOf(const Reference &type) {
        return store->count(Reference(), type, false, constants::matchAllCriterion);
    }
    // Copies a stored object into the typed model class through assign. A missing object fails the
    // current test and returns a default-constructed one, so the field checks that follow fail
    // instead of crashing.
    template <class Class> Class get(const Reference &reference) {
        Class object;
        const MSimpleSharedPointer<MetaObject> stored = store->get(reference);
        EXPECT_TRUE(stored) << std::wstring(reference.toString().view()).size();
        if (stored) {
            object.assign(*stored);
        }
        return object;
    }
    // How many of the model's classes the meta-model can make an object of.
    int32_t prototypeCount(const MetaModelDefinition &definition) {
        int32_t count = 0;
        for (const ClassDefinition &entry : definition.classes) {
            // createObject throws MetaStoreException for a class it cannot make, such as an
            // abstract class. Such a class is simply left out of the count.
            try {
                if (store->getMetaModel()->createObject(entry.vocabulary.type)) {
                    ++count;
                }
            } catch (const MetaStoreException &) {
            }
        }
        return count;
    }

    MSimpleSharedPointer<MetaObjectStore> store{new StructMetaObjectContainerImpl()};
};

TEST(MetaModelBuilderTest, FreshStoresHoldTheModelsDescriptionsAndPrototypes) {
    // For each model, the expected numbers of class descriptions, element descriptions,
    // containment rules and creatable prototypes.
    const struct {
        const char *model;
        void (*build)(const MSimpleSharedPointer<MetaObjectStore> &);
        const MetaModelDefinition &definition;
        int32_t classes, elements, rules, prototypes;
    } cases[] = {
        {"SensorModel", buildSensorModel, sensorModelDefinition, 11, 21, 4, 9},
        {"GLDrawModel", buildGLDrawModel, glDrawModelDefinition, 25, 97, 10, 21},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.model);
        BuiltStore built(entry.build);
        // Each built store holds exactly one model description object.
        const int32_t models = built.countOf(model::MetaObjectModel::vocabulary.type);
        const int32_t classes = built.countOf(model::MetaObject::vocabulary.type);
        const int32_t elements = built.countOf(model::Element::vocabulary.type);
        const int32_t rules = built.countOf(model::PartOf::vocabulary.type);
        EXPECT_EQ(models, 1);
        EXPECT_EQ(classes, entry.classes);
        EXPECT_EQ(elements, entry.elements);
        EXPECT_EQ(rules, entry.rules);
        // The sensor model has 11 classes but 9 prototypes, and the drawing model has 25 classes
        // but 21. The difference is the classes that createObject refuses.
        EXPECT_EQ(built.prototypeCount(entry.definition), entry.prototypes);
        // 37 objects in the sensor store, 133 in the drawing store.
        EXPECT_EQ(models + classes + elements + rules,
                  1 + entry.classes + entry.elements + entry.rules);
    }
}

TEST(MetaModelBuilderTest, ClassDescriptionsFormTheClassTreeWithTheirFlags) {
    BuiltStore sensor(buildSensorModel);
    BuiltStore drawing(buildGLDrawModel);
    const Reference sensorModel(model::MetaObjectModel::vocabulary.type,
                                SensorModelVocabulary::modelKey);
    const Reference drawingModel(model::MetaObjectModel::vocabulary.type,
                                 GLDrawModelVocabulary::modelKey);
    // Each case names a class description by uid and gives its name, the object it lies under (the
    // model object for a root class, otherwise the parent class description), its abstract flag
    // and its maxOccurs.
    const struct {
        BuiltStore &built;
        uint64_t id;
        const char *name;
        Reference parent;
        bool abstract;
        int32_t maxOccurs;
    } cases[] = {
        {sensor, 0xaa2252041e00c337, "SensorInput", sensorModel, true, -1},
        {sensor, 0xd4a57d532a98c49b, "AccelerometerInput", classDescription(0xaa2252041e00c337),
         false, -1},
        {sensor, 0x9c83a4eaedb8d148, "Location", sensorModel, false, -1},
        {sensor, 0xa0b9bec196eec5f3, "MagneticField", classDescription(0xecacd96a5cd59466), false,
         -1},
        {drawing, 0xea9fc1aa44b3955e, "GLTextBuffer", classDescription(0x9eb3e6ea6d7a8772), false,
         1},
        {drawing, 0x82cbea6af937e0fb, "GLGenTexture", classDescription(0x9eb3e6ea6d7a8772), false,
         0},
        {drawing, 0xacd15ba1178d1c3b, "GLVertices", classDescription(0xc09cc8388d804712), false,
         -1},
        {drawing, 0xa44e857cef4b236a, "GLContext", drawingModel, false, -1},
        {drawing, 0x8441998e26b6baa8, "GLOrderedObject", drawingModel, true, -1},
        {drawing, 0x88a90080917d55a2, "GLWindow", classDescription(0xece6fbe9fc044914), false, 0},
        {drawing, 0xd87cbdcef2d8180f, "GLToolbarButton", classDescription(0x8441998e26b6baa8),
         false, -1},
        {drawing, 0xd49c303ff43b671d, "GLPrimitive", classDescription(0xe0106c69464d7cb1), true, 0},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Looked up in the store that the case's own builder filled, so sensor uids and drawing
        // uids never meet.
        const auto description = entry.built.get<model::MetaObject>(classDescription(entry.id));
        EXPECT_EQ(description.name.view(), entry.name);
        // The part-of link carries the inheritance: a subclass description lies under its
        // superclass description.
        EXPECT_EQ(description.getPartOf(), entry.parent);
        EXPECT_EQ(description.abstract, entry.abstract);
        EXPECT_EQ(description.maxOccurs, entry.maxOccurs);
    }
}

TEST(MetaModelBuilderTest, ElementsCarryTypeDefaultAndBoundTextsOfThePrototype) {
    BuiltStore sensor(buildSensorModel);
    BuiltStore drawing(buildGLDrawModel);
    // Each case gives an element description's uid, name, owning class description, type name,
    // default text and bound texts, as the builder wrote them.
    const struct {
        BuiltStore &built;
        uint64_t id;
        const char *name;
        uint64_t owner;
        const char *type;
        const wchar_t *defaultText;
        const wchar_t *minimum;
        const wchar_t *maximum;
    } cases[] = {
        {sensor, 0xee6a40c6c0add437, "orientation", 0xb67d131e82fe281b, "Integer", L"-1", L"-1",
         L"5"},
        {sensor, 0xf29a4f18662f6e8a, "sensorRate", 0xaa2252041e00c337, "Float", L"1", L"min",
         L"max"},
        {sensor, 0xe49f00fbc8578400, "course", 0x9c83a4eaedb8d148, "Double", L"0", L"min", L"max"},
        {drawing, 0xbee8c5f37ddf6568, "spaceWidth", 0xea9fc1aa44b3955e, "Float", L"0.6", L"min",
         L"max"},
        {drawing, 0x90f09fcfa825b931, "littleEndian", 0xc09cc8388d804712, "Boolean", L"true",
         L"min", L"max"},
        {drawing, 0xa240adb11ac01c16, "littleEndian", 0xbc4de03fd6755764, "Boolean", L"true",
         L"min", L"max"},
        {drawing, 0x88adf7bcd967de89, "depthBufferEnabled", 0x82cbea6af937e0fb, "Boolean", L"false",
         L"min", L"max"},
        {drawing, 0xca087760e9b59830, "vertices", 0xea9fc1aa44b3955e, "Reference", L"@", L"min",
         L"max"},
        {drawing, 0xbe9e5d7924e755e9, "refresh", 0x82cbea6af937e0fb, "Integer", L"0", L"-1",
         L"max"},
        {drawing, 0xfe75a7cba3c17fa8, "pixelFormat", 0x9eb3e6ea6d7a8772, "Integer", L"0", L"min",
         L"max"},
        {drawing, 0xdc488799b445e741, "maxLod", 0x9eb3e6ea6d7a8772, "Integer", L"0", L"0", L"max"},
        {drawing, 0xd05ee9533192ad4a, "xppi", 0x88a90080917d55a2, "Float", L"100", L"min", L"max"},
        {drawing, 0xde25697c08c3bc7b, "color", 0xe0106c69464d7cb1, "Long", L"-1", L"min", L"max"},
        {drawing, 0x8e79a71959f083ce, "name", 0xe0106c69464d7cb1, "Identifier", L"", L"min",
         L"max"},
        {drawing, 0xf09552784b00e37e, "backgroundColor", 0xece6fbe9fc044914, "Long", L"0", L"min",
         L"max"},
        {drawing, 0xf268b567730a01af, "width", 0xece6fbe9fc044914, "Integer", L"0", L"0", L"max"},
        {drawing, 0xdc13f65d2b2a7a88, "minWidth", 0xae9f6cc3aa4cbb29, "Integer", L"0", L"0",
         L"max"},
        {drawing, 0x9450ec2b854ee081, "title", 0xd87cbdcef2d8180f, "String", L"", L"min", L"32"},
        {drawing, 0xd44f6c7f507b68c7, "enabled", 0xd87cbdcef2d8180f, "Boolean", L"true", L"min",
         L"max"},
        {drawing, 0xf2c7600fafe17f6f, "zFar", 0xae9f6cc3aa4cbb29, "Float", L"1", L"min", L"max"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto element = entry.built.get<model::Element>(elementDescription(entry.id));
        EXPECT_EQ(element.name.view(), entry.name);
        // The element lies under the class description that declares it. littleEndian appears
        // twice with two owners, one element for each declaring class.
        EXPECT_EQ(element.getPartOf(), classDescription(entry.owner));
        // Types are references into model 1, the same references that typeReferenceOfCode returns.
        EXPECT_EQ(element.type, Reference(1, MIdentifierCRef(entry.type)));
        // Defaults are the text forms of the prototype's values. A reference default prints as a
        // bare "@", and an Identifier default prints as the empty text.
        EXPECT_EQ(element.defaultText.view(), entry.defaultText);
        EXPECT_EQ(element.minimum.view(), entry.minimum);
        // "min" and "max" stand for the unbounded ends, as in the vocabulary tables. title's "32"
        // and refresh's "-1" are real bounds, the same ones the vocabulary test reads.
        EXPECT_EQ(element.maximum.view(), entry.maximum);
        // Every listed element is optional.
        EXPECT_FALSE(element.required);
    }
}

TEST(MetaModelBuilderTest, ContainmentRulesNameTheContainingClassDescription) {
    BuiltStore sensor(buildSensorModel);
    BuiltStore drawing(buildGLDrawModel);
    // Each case gives a containment rule's uid, the class description the rule lies under and the
    // class description it names as container.
    const struct {
        BuiltStore &built;
        uint64_t id;
        uint64_t contained;
        uint64_t container;
    } cases[] = {
        {sensor, 0xae511b32f74e98cc, 0xa0b9bec196eec5f3, 0xc8c0fad31f6994b9},
        {sensor, 0xca8bbf9acfefc777, 0x9c83a4eaedb8d148, 0x9ce0aaecedeffa8c},
        {drawing, 0xa8884c37e9ead1a7, 0xc09cc8388d804712, 0xa44e857cef4b236a},
        {drawing, 0x84f9597d324b17a3, 0xa253817a586573e0, 0x82cbea6af937e0fb},
        {drawing, 0xdae29d2b23e5aad8, 0xe0106c69464d7cb1, 0xd4c4c40f065a30c9},
        {drawing, 0xf2010843b0fe755e, 0xd87cbdcef2d8180f, 0x88a90080917d55a2},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.id);
        const auto rule = entry.built.get<model::PartOf>(containmentRule(entry.id));
        // The rule hangs under the class that may be contained, and its type field points at the
        // class that may contain it.
        EXPECT_EQ(rule.getPartOf(), classDescription(entry.contained));
        EXPECT_EQ(rule.type, classDescription(entry.container));
        // The type field is a class-description reference, so its class name is MetaObject.
        EXPECT_EQ(rule.type.type.view(), "MetaObject");
        EXPECT_EQ(rule.maxOccurs, -1);
    }
}

TEST(MetaModelBuilderTest, DatesAreLocalTimeTextsOfTheDefinition) {
    const Reference sensorModel(model::MetaObjectModel::vocabulary.type,
                                SensorModelVocabulary::modelKey);
    // Declared outside the two blocks so that each time zone's results survive the ScopedTimeZone
    // that produced them.
    int32_t berlinSeconds = 0;
    int32_t newYorkSeconds = 0;
    std::wstring readInBerlin;
    {
        // The zone applies only within this block. The store is built inside it because the
        // builder converts the definition's date texts when it runs.
        testSupport::ScopedTimeZone zone("Europe/Berlin");
        BuiltStore built(buildSensorModel);
        const auto modelObject = built.get<model::MetaObjectModel>(sensorModel);
        EXPECT_EQ(modelObject.name.view(), L"SensorModel");
        EXPECT_EQ(modelObject.author.view(), L"Tessivo GmbH");
        EXPECT_TRUE(modelObject.institution.empty());
        // Dates print in local time with six fractional digits and no zone suffix.
        EXPECT_EQ(textOf(MValue(modelObject.creationDate)), L"2009-03-10T12:00:00.000000");
        EXPECT_EQ(textOf(MValue(modelObject.modificationDate)), L"2009-02-19T12:00:00.000000");
        const auto rule = built.get<model::PartOf>(containmentRule(0xca8bbf9acfefc777));
        EXPECT_EQ(textOf(MValue(rule.creationDate)), L"2012-07-11T10:00:09.000000");
        const auto gyrometer = built.get<model::MetaObject>(classDescription(0x964bde8eae32b066));
        EXPECT_EQ(textOf(MValue(gyrometer.creationDate)), L"2010-05-15T10:00:01.000000");
        berlinSeconds = modelObject.creationDate.seconds;
        readInBerlin = textOf(MValue(modelObject.creationDate));
    }
    {
        testSupport::ScopedTimeZone zone("America/New_York");
        BuiltStore built(buildSensorModel);
        const auto modelObject = built.get<model::MetaObjectModel>(sensorModel);
        // New York prints the same wall-clock text as Berlin, yet the stored seconds differ. The
        // definition's date texts are read as local times of whichever zone is in force during the
        // build.
        EXPECT_EQ(textOf(MValue(modelObject.creationDate)), readInBerlin);
        newYorkSeconds = modelObject.creationDate.seconds;
        // The time stamp default is the zero date-time shown in local time.
        const auto timestamp = built.get<model::Element>(elementDescription(0x9ae243c2a7634079));
        EXPECT_EQ(timestamp.defaultText.view(), L"1969-12-31T19:00:00.000000");
    }
    // Noon in Berlin (winter time) is five hours before noon in New York, which had moved to
    // summer time two days before.
    EXPECT_EQ(newYorkSeconds - berlinSeconds, 5 * 3600);
}

TEST(MetaModelBuilderTest, ObjectsMadeByClassNameCarryThePrototypesDefaults) {
    const struct {
        void (*build)(const MSimpleSharedPointer<MetaObjectStore> &);
        const MetaModelDefinition &definition;
    } models[] = {{buildSensorModel, sensorModelDefinition},
                  {buildGLDrawModel, glDrawModelDefinition}};
    for (const auto &entry : models) {
        BuiltStore built(entry.build);
        const auto metaModel = built.store->getMetaModel();
        for (const ClassDefinition &classDefinition : entry.definition.classes) {
            SCOPED_TRACE(classDefinition.vocabulary.className.view());
            const Reference type = classDefinition.vocabulary.type;
            // Abstract classes must make createObject throw, and their attribute checks are
            // skipped.
            if (classDefinition.abstract) {
                EXPECT_THROW(metaModel->createObject(type), MetaStoreException);
                continue;
            }
            const MSimpleSharedPointer<MetaObject> object = metaModel->createObject(type);
            ASSERT_TRUE(object);
            // The object made without a parent has a reference equal to the bare class reference.
            EXPECT_EQ(object->getType(), type);
            EXPECT_EQ(object->getReference(), type);
            // A prototype built straight from the class definition is the yardstick: the
            // meta-model's object must hold the same value at every position.
            const MSimpleSharedPointer<MetaObject> fresh = classDefinition.makePrototype();
            ASSERT_EQ(object->getAttributeCount(), fresh->getAttributeCount());
            for (int32_t index = 0; index < fresh->getAttributeCount(); ++index) {
                EXPECT_EQ(object->getAttribute(index), fresh->getAttribute(index)) << index;
            }
        }
    }
    BuiltStore drawing(buildGLDrawModel);
    // GLVertices declares no attributes of its own, so these two defaults come from GLData.
    const auto vertices = drawing.store->getMetaModel()->createObject(
        Reference(GLDrawModelVocabulary::modelKey, MIdentifierCRef("GLVertices")));
    EXPECT_EQ(vertices->getAttribute(vertices->indexOfAttribute(MIdentifierCRef("littleEndian"))),
              MValue(true));
    EXPECT_EQ(vertices->getAttribute(vertices->indexOfAttribute(MIdentifierCRef("sampleSize"))),
              MValue(int32_t{4}));
}

// What the document reader does with a skin: objects made by class name under their parents,
// attributes set by name from their texts, each put into the drawing store, whose checks of the
// containment rules the objects pass.
TEST(MetaModelBuilderTest, SceneObjectsMadeByClassNameAreStoredUnderTheirContainers) {
    BuiltStore drawing(buildGLDrawModel);
    const auto metaModel = drawing.store->getMetaModel();
    // Makes an object by class name under the given parent, sets each named attribute from a wide
    // text, stores the object and returns its reference for use as a later parent.
    const auto make = [&](const Reference &parent, const char *className,
                          std::initializer_list<std::pair<const char *, const wchar_t *>> texts) {
        const MSimpleSharedPointer<MetaObject> object = metaModel->createObject(
            parent, Reference(GLDrawModelVocabulary::modelKey, MIdentifierCRef(className)));
        for (const auto &[name, text] : texts) {
            const int32_t index = object->indexOfAttribute(MIdentifierCRef(name));
            // Reports an unknown attribute name before setAttribute receives its index.
            EXPECT_GE(index, 0) << name;
            // The value is given as a String, but the stored attribute reads back in its own type.
            // For example, "4" for order becomes Integer 4, and "0.4" for spaceWidth becomes Float
            // 0.4.
            object->setAttribute(index, MValue(text));
        }
        drawing.store->put(object);
        return object->getReference();
    };
    // The context goes at the top, under an empty parent reference. Every later object names as
    // parent an object made before it.
    const Reference context = make(Reference(), "GLContext", {});
    const Reference font =
        make(context, "GLTextBuffer",
             {{"label", L"Digits"}, {"characters", L"0123456789"}, {"spaceWidth", L"0.4"}});
    const Reference window = make(context, "GLWindow", {{"backgroundColor", L"255"}});
    const Reference viewport = make(window, "GLViewport", {{"z", L"2"}, {"width", L"-20"}});
    const Reference view = make(viewport, "GLView", {{"viewpoint", L"3"}});
    const Reference container = make(view, "GLContainer", {{"color", L"-256"}});
    const Reference text = make(container, "GLText", {{"text", L"12.5"}, {"order", L"4"}});
    make(window, "GLToolbarButton", {{"title", L"Hold"}});
    // Six ordered objects: the window, viewport, view, container, text and button. The context and
    // the text buffer are not kinds of GLOrderedObject.
    EXPECT_EQ(drawing.countOf(
                  Reference(GLDrawModelVocabulary::modelKey, MIdentifierCRef("GLOrderedObject"))),
              6);

    const MSimpleSharedPointer<MetaObject> stored = drawing.store->get(text);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getPartOf(), container);
    EXPECT_EQ(stored->getAttribute(stored->indexOfAttribute(MIdentifierCRef("text"))),
              MValue(L"12.5"));
    EXPECT_EQ(stored->getAttribute(stored->indexOfAttribute(MIdentifierCRef("order"))),
              MValue(int32_t{4}));
    // Untouched attributes keep the prototype's defaults.
    EXPECT_EQ(stored->getAttribute(stored->indexOfAttribute(MIdentifierCRef("sx"))), MValue(1.0f));
    const MSimpleSharedPointer<MetaObject> storedFont = drawing.store->get(font);
    ASSERT_TRUE(storedFont);
    EXPECT_EQ(storedFont->getAttribute(storedFont->indexOfAttribute(MIdentifierCRef("spaceWidth"))),
              MValue(0.4f));
    // minFilter was never set, so it keeps the prototype's default of 1.
    EXPECT_EQ(storedFont->getAttribute(storedFont->indexOfAttribute(MIdentifierCRef("minFilter"))),
              MValue(int32_t{1}));

    // The containment rules: a rule naming a class admits its subclasses as parents too.
    const auto childClassNames = [&](const Reference &parent) {
        std::set<std::string> names;
        // getChildClasses lists the classes that the containment rules allow under the given
        // object.
        for (const Reference &type : *metaModel->getChildClasses(parent)) {
            names.insert(std::string(type.type.view()));
        }
        return names;
    };
    const std::set<std::string> underWindow = childClassNames(window);
    EXPECT_TRUE(underWindow.count("GLViewport"));
    EXPECT_TRUE(underWindow.count("GLToolbarButton"));
    // GLView is admitted only under a viewport, not directly under the window.
    EXPECT_FALSE(underWindow.count("GLView"));
    EXPECT_TRUE(childClassNames(viewport).count("GLView"));
    // The rule names only the base class GLComponent, and the list is not expanded into its
    // subclasses.
    EXPECT_EQ(childClassNames(view), std::set<std::string>{"GLComponent"});
    EXPECT_EQ(childClassNames(container), std::set<std::string>{"GLComponent"});
    // The context's rules name exactly three classes.
    EXPECT_EQ(childClassNames(context),
              (std::set<std::string>{"GLData", "GLLighting", "GLWindow"}));
}

TEST(MetaModelBuilderTest, TypeReferencesOfCodes) {
    const struct {
        int32_t code;
        const char *name;
    } cases[] = {
        {MValue::typeBoolean, "Boolean"},     {MValue::typeByte, "Byte"},
        {MValue::typeChar, "Char"},           {MValue::typeShort, "Short"},
        {MValue::typeInteger, "Integer"},     {MValue::typeLong, "Long"},
        {MValue::typeFloat, "Float"},         {MValue::typeDouble, "Double"},
        {MValue::typeBytes, "Bytes"},         {MValue::typeString, "String"},
        {MValue::typeReference, "Reference"}, {MValue::typeDate, "Date"},
        {MValue::typeDateTime, "DateTime"},   {MValue::typeIdentifier, "Identifier"},
        {MValue::typeUniqueId, "UniqueId"},   {MValue::typeValue, "Value"},
    };
    for (const auto &entry : cases) {
        // Each value type code maps to a class reference in model 1 with the type's name and
        // instance 0.
        const Reference type = typeReferenceOfCode(entry.code);
        EXPECT_EQ(type.modelId, 1);
        EXPECT_EQ(type.type.view(), entry.name);
        EXPECT_EQ(type.instanceId, 0);
    }
    // The empty type, code 0 and a code with no type must all throw rather than return a
    // reference.
    for (const int32_t code : {int32_t{MValue::typeEmpty}, int32_t{0}, int32_t{0xF10001}}) {
        try {
            typeReferenceOfCode(code);
            ADD_FAILURE() << code;
        } catch (const MetaStoreException &error) {
            // The error records where it was raised, and the test pins its code, path and line.
            EXPECT_EQ(error.code(), MetaStoreException::notComparableOrWritable);
            EXPECT_EQ(error.path(), "vorlund/Reference");
            EXPECT_EQ(error.line(), 192);
        }
    }
}

} // namespace
