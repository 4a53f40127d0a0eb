/*
 * Checks the static vocabulary of the built-in model: model key 1 holds four root classes in name
 * order with fixed attribute counts. It also checks the type and model reference constants, the
 * minimum and maximum texts per attribute, and the named attribute constants the builders address
 * objects by. The model must also pass the shared support checks on its form and on sharing across
 * threads.
 */
#include "vorlund/metaobject/BuiltInModelVocabulary.h"

#include "tests/support/ModelVocabularyChecks.h"

#include <gtest/gtest.h>

using namespace vorlund;
namespace builtIn = vorlund::BuiltInModelVocabulary;

namespace {

TEST(BuiltInModelVocabularyTest, FourRootClassesInModelOne) {
    const auto &model = builtIn::modelVocabulary;
    EXPECT_EQ(model.modelKey, 1);
    // ASSERT ends the test here if the list is shorter, so the loop below does not index past its
    // end.
    ASSERT_EQ(model.classes.size(), 4u);
    const char *names[] = {"Element", "MetaObject", "MetaObjectModel", "PartOf"};
    const size_t attributeCounts[] = {7, 4, 6, 3};
    for (size_t index = 0; index < 4; ++index) {
        const ClassVocabulary &vocabulary = *model.classes[index];
        EXPECT_EQ(vocabulary.className.text(), names[index]);
        EXPECT_EQ(vocabulary.superclass, nullptr);
        EXPECT_EQ(vocabulary.attributeCount(), attributeCounts[index]);
        // With no superclass every attribute is the class's own, so the own and total counts must
        // match.
        EXPECT_EQ(vocabulary.ownAttributeCount(), attributeCounts[index]);
    }
    vocabularyChecks::expectWellFormed(model);
    vocabularyChecks::expectSharedAcrossThreadsWithoutCounting(model);
}

TEST(BuiltInModelVocabularyTest, TypeAndModelConstants) {
    EXPECT_EQ(builtIn::MetaObjectModel::type, Reference(1, MIdentifierCRef("MetaObjectModel")));
    EXPECT_EQ(builtIn::PartOf::model, Reference(1, MIdentifierCRef()));
    // Element and MetaObject share one model reference but have different types, since a type
    // reference carries the class name.
    EXPECT_EQ(builtIn::Element::model, builtIn::MetaObject::model);
    EXPECT_FALSE(builtIn::Element::type == builtIn::MetaObject::type);
}

TEST(BuiltInModelVocabularyTest, BoundTextsOfElementAndMetaObjectModel) {
    const auto &element = builtIn::Element::vocabulary;
    // One entry per Element attribute in index order; the texts other than max are read back
    // exactly as the vocabulary states them.
    const wchar_t *elementMaximum[] = {L"max", L"max", L"255", L"max", L"255", L"255", L"max"};
    for (size_t index = 0; index < 7; ++index) {
        EXPECT_EQ(element.attributeMinimum(index).text(), L"min") << index;
        EXPECT_EQ(element.attributeMaximum(index).text(), elementMaximum[index]) << index;
    }
    const auto &modelClass = builtIn::MetaObjectModel::vocabulary;
    EXPECT_EQ(modelClass.indexOfAttribute("description"), 3);
    EXPECT_EQ(modelClass.attributeMaximum(3).text(), L"2048");
    EXPECT_EQ(modelClass.attributeMaximum(4).text(), L"max");
    for (const ClassVocabulary *vocabulary :
         {&builtIn::MetaObject::vocabulary, &builtIn::PartOf::vocabulary}) {
        // Iterating maximumTexts directly checks every declared entry of the two classes without
        // depending on their attribute counts.
        for (const MStringCRef &maximum : vocabulary->maximumTexts) {
            EXPECT_EQ(maximum.text(), L"max");
        }
    }
}

// The builders address model objects by these constants; the wide form is the same name.
TEST(BuiltInModelVocabularyTest, AttributeConstantsAndTheirTexts) {
    // The case holds references to the constants themselves, so sharesPayloadWith can test that
    // the very same stored name is used, not just equal text.
    struct Case {
        const MIdentifierCRef &name;
        const MStringCRef &text;
        const ClassVocabulary &vocabulary;
        int32_t index;
    } cases[] = {
        {builtIn::Element::defaultAttribute, builtIn::Element::defaultAttributeText,
         builtIn::Element::vocabulary, 2},
        {builtIn::MetaObjectModel::authorAttribute, builtIn::MetaObjectModel::authorAttributeText,
         builtIn::MetaObjectModel::vocabulary, 1},
        {builtIn::MetaObjectModel::modificationDateAttribute,
         builtIn::MetaObjectModel::modificationDateAttributeText,
         builtIn::MetaObjectModel::vocabulary, 4},
        {builtIn::PartOf::typeAttribute, builtIn::PartOf::typeAttributeText,
         builtIn::PartOf::vocabulary, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.text());
        EXPECT_EQ(c.vocabulary.indexOfAttribute(c.name), c.index);
        // The vocabulary's name table must hold the constant's payload, not an equal copy made
        // elsewhere.
        EXPECT_TRUE(c.vocabulary.attributeNames[c.index].sharesPayloadWith(c.name));
        EXPECT_EQ(MStringCRef(c.name.c_str()), c.text);
        // The wide text is expected to be a non-owning view.
        EXPECT_FALSE(c.text.isOwning());
    }
    // Equal names of different classes are constants of their own.
    EXPECT_FALSE(builtIn::Element::typeAttribute.sharesPayloadWith(builtIn::PartOf::typeAttribute));
    // They still compare equal by text, so equality does not imply a shared payload.
    EXPECT_EQ(builtIn::Element::typeAttribute, builtIn::PartOf::typeAttribute);
}

} // namespace
