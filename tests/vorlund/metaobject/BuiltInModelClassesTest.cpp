/*
 * Exercises the model classes of the built-in model. It checks the defaults a new object carries
 * at each attribute index and the minimum and maximum texts each class reads from its vocabulary.
 * It checks the conversion a set applies to reach the attribute's declared type, and how clone
 * differs from duplicate on a PartOf. Attributes are addressed by index, so every check depends on
 * the attribute order the vocabulary declares.
 */
#include "vorlund/metaobject/model/Element.h"
#include "vorlund/metaobject/model/MetaObject.h"
#include "vorlund/metaobject/model/MetaObjectModel.h"
#include "vorlund/metaobject/model/PartOf.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

TEST(BuiltInModelClassesTest, NewObjectsCarryTheDefaults) {
    model::MetaObject description;
    EXPECT_EQ(description.getAttribute(1), MValue(int32_t(-1)));
    EXPECT_EQ(description.getAttribute(2), MValue(false));
    EXPECT_EQ(description.getAttribute(0), MValue(MIdentifierCRef()));
    // A new description's model reference is key 1 with an empty name, the same reference the
    // built-in vocabulary gives as the model of its classes.
    EXPECT_EQ(description.getModel(), Reference(1, MIdentifierCRef()));
    model::Element element;
    EXPECT_EQ(element.getAttribute(4), MValue(MStringCRef(L"min")));
    EXPECT_EQ(element.getAttribute(5), MValue(MStringCRef(L"max")));
    EXPECT_EQ(element.getAttribute(3), MValue(false));
    EXPECT_TRUE(element.getAttribute(1).getReference().isNone());
    EXPECT_EQ(model::MetaObjectModel(7).getType(),
              Reference(1, MIdentifierCRef("MetaObjectModel")));
}

TEST(BuiltInModelClassesTest, BoundTextsComeFromTheVocabulary) {
    model::MetaObjectModel modelObject;
    model::Element element;
    // Bound texts are answered as written, so an attribute without a numeric bound answers the
    // words min or max instead of a number.
    EXPECT_EQ(modelObject.getAttributeMax(3), MStringCRef(L"2048"));
    EXPECT_EQ(modelObject.getAttributeMax(0), MStringCRef(L"255"));
    EXPECT_EQ(element.getAttributeMax(2), MStringCRef(L"255"));
    EXPECT_EQ(element.getAttributeMax(1), MStringCRef(L"max"));
    EXPECT_EQ(modelObject.getAttributeMin(3), MStringCRef(L"min"));
    EXPECT_EQ(element.getAttributeMin(2), MStringCRef(L"min"));
}

TEST(BuiltInModelClassesTest, SettingConvertsToTheAttributeType) {
    model::MetaObject description;
    // A String set on an Identifier attribute is stored as an Identifier. A String set on the
    // PartOf's type attribute, index 0, is parsed into the Reference the test expects.
    description.setAttribute(description.indexOfAttribute("name"), MValue(MStringCRef(L"GLView")));
    EXPECT_EQ(description.getAttribute(0), MValue(MIdentifierCRef("GLView")));
    model::PartOf partOf;
    partOf.setAttribute(0, MValue(MStringCRef(L"@1:MetaObject#2a")));
    EXPECT_EQ(partOf.type, Reference(1, MIdentifierCRef("MetaObject"), 0x2a));
}

TEST(BuiltInModelClassesTest, AClonePartOfKeepsEverythingButTheId) {
    model::PartOf partOf(Reference(1, MIdentifierCRef("MetaObject"), 9), 11);
    partOf.type = Reference(1, MIdentifierCRef("MetaObject"), 10);
    partOf.maxOccurs = 3;
    partOf.creationDate = MDateTime{100, 5};
    // The clone gets instance id 0 but keeps the parent and all three attributes; equals still
    // fails on it, while the duplicate compares equal to its source.
    const auto clone = partOf.clone();
    EXPECT_EQ(clone->getInstanceId(), 0);
    EXPECT_EQ(clone->getPartOf(), partOf.getPartOf());
    for (int32_t index = 0; index < 3; ++index) {
        EXPECT_EQ(clone->getAttribute(index), partOf.getAttribute(index));
    }
    EXPECT_TRUE(partOf.duplicate()->equals(partOf));
    EXPECT_FALSE(clone->equals(partOf));
}

} // namespace
