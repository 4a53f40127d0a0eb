/*
 * Builds a three-level class hierarchy and a class without attributes. The checks cover how a
 * class vocabulary splits its attribute count into inherited and own, and how it finds attribute
 * indexes across the chain. They also cover bound texts taken from the declaring class, kind tests
 * along the superclass chain, and how a model vocabulary finds classes by name. The fixture
 * members are declared in dependency order, because each vocabulary is constructed from the names,
 * references and arrays declared above it.
 */
#include "vorlund/metaobject/ClassVocabulary.h"
#include "vorlund/metaobject/ModelVocabulary.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlund;

namespace {

// Three levels: Root declares a and b, Middle declares nothing, Leaf declares c; Lone has no
// attribute at all.
class ClassVocabularyTest : public ::testing::Test {
protected:
    MIdentifierCRef rootName{"Root"}, middleName{"Middle"}, leafName{"Leaf"}, loneName{"Lone"};
    Reference model{7, MIdentifierCRef()};
    Reference rootType{7, rootName}, middleType{7, middleName}, leafType{7, leafName},
        loneType{7, loneName};
    MIdentifierCRef a{"a"}, b{"b"}, c{"c"};
    // Name tables list all attributes, inherited ones first, in index order, so Middle repeats
    // Root's two names and Leaf appends c.
    MIdentifierCRef rootNames[2] = {a, b};
    MIdentifierCRef middleNames[2] = {a, b};
    MIdentifierCRef leafNames[3] = {a, b, c};
    MStringCRef rootMinimums[2] = {L"min", L"0"};
    MStringCRef rootMaximums[2] = {L"10", L"max"};
    // Bound tables hold only the class's own attributes: Leaf's single entry is for c, and Middle,
    // declaring nothing, passes empty tables.
    MStringCRef leafMinimums[1] = {L"-1"};
    MStringCRef leafMaximums[1] = {L"5"};
    ClassVocabulary root{rootName, rootType, model, rootNames, rootMinimums, rootMaximums, nullptr};
    // Middle's superclass pointer makes Root the declaring class for both of its attributes.
    ClassVocabulary middle{middleName, middleType, model, middleNames, {}, {}, &root};
    ClassVocabulary leaf{leafName, leafType, model, leafNames, leafMinimums, leafMaximums, &middle};
    ClassVocabulary lone{loneName, loneType, model, {}, {}, {}, nullptr};
};

TEST_F(ClassVocabularyTest, CountsSplitIntoInheritedAndOwn) {
    struct Case {
        const ClassVocabulary &vocabulary;
        size_t all, inherited, own;
    } cases[] = {{root, 2, 0, 2}, {middle, 2, 2, 0}, {leaf, 3, 2, 1}, {lone, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vocabulary.className.text());
        EXPECT_EQ(c.vocabulary.attributeCount(), c.all);
        EXPECT_EQ(c.vocabulary.inheritedAttributeCount(), c.inherited);
        EXPECT_EQ(c.vocabulary.ownAttributeCount(), c.own);
    }
}

TEST_F(ClassVocabularyTest, IndexOfAttributeSearchesInheritedAndOwnNames) {
    EXPECT_EQ(leaf.indexOfAttribute(MIdentifierCRef("a")), 0);
    EXPECT_EQ(leaf.indexOfAttribute("c"), 2);
    EXPECT_EQ(middle.indexOfAttribute("b"), 1);
    // c is declared only below Middle, so Middle does not see it; the next lines show that lookup
    // is case-sensitive and that the empty name matches nothing.
    EXPECT_EQ(middle.indexOfAttribute("c"), -1);
    EXPECT_EQ(leaf.indexOfAttribute(""), -1);
    EXPECT_EQ(leaf.indexOfAttribute("A"), -1);
    EXPECT_EQ(lone.indexOfAttribute("a"), -1);
}

// An inherited index is answered by the declaring class's own table, however deep.
TEST_F(ClassVocabularyTest, BoundsComeFromTheDeclaringClass) {
    const wchar_t *leafMinimum[] = {L"min", L"0", L"-1"};
    const wchar_t *leafMaximum[] = {L"10", L"max", L"5"};
    for (size_t index = 0; index < 3; ++index) {
        // Index 2 is answered by Leaf's single own entry, while indexes 0 and 1 reach Root's
        // tables through Middle.
        EXPECT_EQ(leaf.attributeMinimum(index).text(), leafMinimum[index]) << index;
        EXPECT_EQ(leaf.attributeMaximum(index).text(), leafMaximum[index]) << index;
    }
    for (size_t index = 0; index < 2; ++index) {
        // Middle's answers share their payload with Root's arrays, so the text is taken from the
        // declaring class, not copied.
        EXPECT_TRUE(middle.attributeMinimum(index).sharesPayloadWith(rootMinimums[index]));
        EXPECT_TRUE(middle.attributeMaximum(index).sharesPayloadWith(rootMaximums[index]));
    }
}

TEST_F(ClassVocabularyTest, IndexOutsideTheAttributesHasNoBoundText) {
    // Indexes out of range, including -1 and any index on a class with no attributes, give a null
    // text rather than failing.
    EXPECT_TRUE(leaf.attributeMinimum(3).isNull());
    EXPECT_TRUE(middle.attributeMaximum(2).isNull());
    EXPECT_TRUE(lone.attributeMinimum(0).isNull());
    EXPECT_TRUE(root.attributeMaximum(-1).isNull());
}

TEST_F(ClassVocabularyTest, KindFollowsTheSuperclassChain) {
    // A class is a kind of itself and of its ancestors, but not of a descendant or an unrelated
    // class.
    EXPECT_TRUE(leaf.isKindOf(leaf));
    EXPECT_TRUE(leaf.isKindOf(root));
    EXPECT_FALSE(root.isKindOf(leaf));
    EXPECT_FALSE(lone.isKindOf(root));
}

TEST_F(ClassVocabularyTest, ModelFindsClassesByName) {
    const ClassVocabulary *classes[] = {&root, &middle, &leaf};
    // Lone is left out of the list, so the model cannot find it although the class vocabulary
    // exists.
    ModelVocabulary vocabulary{"TestModel", 7, classes};
    EXPECT_EQ(vocabulary.findClass("Leaf"), &leaf);
    EXPECT_EQ(vocabulary.findClass("Lone"), nullptr);
    EXPECT_EQ(vocabulary.findClass(""), nullptr);
}

} // namespace
