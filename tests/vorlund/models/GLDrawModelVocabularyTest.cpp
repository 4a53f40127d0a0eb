/*
 * Checks the GLDrawModel vocabulary constants: each class's type reference, its attribute-name
 * table, its minimum and maximum bound texts, and how these tables are shared along the class
 * tree. A subclass's table lists its ancestors' entries first and then its own. The tests use
 * sharesPayloadWith to show that inherited entries are the same objects, not equal copies. The
 * constants read at namespace scope guard that the vocabulary is usable during static
 * initialisation. The counts (25 classes, 97 declared attribute names) and the per-class table
 * lengths pin the shape of the model, so a change to it shows up here.
 */
#include "vorlund/models/GLDrawModelVocabulary.h"

#include "tests/support/ModelVocabularyChecks.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlund;
namespace gl = vorlund::GLDrawModelVocabulary;

namespace {

// Must equal gl::modelVocabulary.modelKey, as checked below, and the hexadecimal digits in the
// text form of GLWindow's type.
constexpr MUniqueId glDrawModelKey = static_cast<MUniqueId>(0xb6d2815c54e35037ull);

// Built during static initialisation, before main: the constant must already be complete.
const Reference windowTypeSeenBeforeMain = gl::GLWindow::type;
// Read during dynamic initialisation of this translation unit. If the vocabulary's tables were
// themselves dynamically initialised in another unit, the unspecified order between units could
// leave this at 0 instead of 29.
const size_t primitiveCountSeenBeforeMain = gl::GLPrimitive::vocabulary.attributeCount();

TEST(GLDrawModelVocabularyTest, ConstantsExistBeforeMain) {
    EXPECT_EQ(windowTypeSeenBeforeMain, Reference(glDrawModelKey, MIdentifierCRef("GLWindow")));
    // The class identifier inside the type points at the same payload as GLWindow::className
    // without owning it, so building the type made no copy of the name.
    EXPECT_FALSE(windowTypeSeenBeforeMain.type.isOwning());
    EXPECT_TRUE(windowTypeSeenBeforeMain.type.sharesPayloadWith(gl::GLWindow::className));
    // 29 is GLPrimitive's full table, including what it inherits from GLComponent.
    // InheritanceAndTableLengths expects the same value.
    EXPECT_EQ(primitiveCountSeenBeforeMain, 29u);
}

// A class Reference has no instance part in its text form.
TEST(GLDrawModelVocabularyTest, TypeTextForm) {
    EXPECT_EQ(gl::GLWindow::type.toString().text(), L"@b6d2815c54e35037:GLWindow");
    // Parsing the text form must give back an equal Reference, so nothing is lost for a class
    // reference.
    EXPECT_EQ(Reference::fromString(gl::GLWindow::type.toString()), gl::GLWindow::type);
}

TEST(GLDrawModelVocabularyTest, PatternHoldsForEveryClass) {
    EXPECT_EQ(gl::modelVocabulary.modelKey, glDrawModelKey);
    EXPECT_EQ(gl::modelVocabulary.classes.size(), 25u);
    EXPECT_EQ(vocabularyChecks::declaredAttributeNames(gl::modelVocabulary).size(), 97u);
    vocabularyChecks::expectWellFormed(gl::modelVocabulary);
    vocabularyChecks::expectSharedAcrossThreadsWithoutCounting(gl::modelVocabulary);
}

TEST(GLDrawModelVocabularyTest, InheritanceAndTableLengths) {
    // Each entry gives the class name, the parent class name (or nullptr for a root) and the total
    // attribute count including inherited ones. For example, GLContext is a root with 0
    // attributes, and GLVertices adds nothing to GLData's 4.
    const vocabularyChecks::ClassShape shapes[] = {
        {"GLData", nullptr, 4},
        {"GLGenTexture", "GLTexture", 17},
        {"GLVertices", "GLData", 4},
        {"GLContext", nullptr, 0},
        {"GLPrimitive", "GLComponent", 29},
        {"GLContainer", "GLComponent", 15},
        {"GLWindow", "GLCanvas", 9},
        {"GLTextBuffer", "GLTexture", 24},
        {"GLDrawArrays", "GLPrimitive", 30},
        {"GLToolbarButton", "GLOrderedObject", 6},
    };
    vocabularyChecks::expectClassShapes(gl::modelVocabulary, shapes);
    // Names only for a class without own attributes, no table at all without attributes.
    EXPECT_TRUE(gl::GLVertices::vocabulary.minimumTexts.empty());
    EXPECT_TRUE(gl::GLContainer::vocabulary.maximumTexts.empty());
    // GLLight declares bounds of its own, so its minimum table is filled, with 6 entries.
    EXPECT_EQ(gl::GLLight::vocabulary.minimumTexts.size(), 6u);
    // isKindOf follows the whole parent chain, not only the direct parent. GLTextBuffer descends
    // from GLTexture and never reaches GLComponent.
    EXPECT_TRUE(gl::GLDrawElements::vocabulary.isKindOf(gl::GLOrderedObject::vocabulary));
    EXPECT_FALSE(gl::GLTextBuffer::vocabulary.isKindOf(gl::GLComponent::vocabulary));
}

TEST(GLDrawModelVocabularyTest, ClassWithoutAttributes) {
    const ClassVocabulary &context = gl::GLContext::vocabulary;
    EXPECT_EQ(context.type, Reference(glDrawModelKey, MIdentifierCRef("GLContext")));
    EXPECT_EQ(context.attributeCount(), 0u);
    // A name that is not in the table, and the empty name, both give -1 even when the table is
    // empty.
    EXPECT_EQ(context.indexOfAttribute("order"), -1);
    EXPECT_EQ(context.indexOfAttribute(""), -1);
}

TEST(GLDrawModelVocabularyTest, ContainerSharesTheComponentTable) {
    const ClassVocabulary &container = gl::GLContainer::vocabulary;
    const ClassVocabulary &component = gl::GLComponent::vocabulary;
    ASSERT_EQ(container.attributeCount(), 15u);
    EXPECT_EQ(container.attributeNames.front().text(), "order");
    EXPECT_EQ(container.attributeNames.back().text(), "blendFunc");
    // GLContainer declares no attributes of its own, so all 15 positions come from GLComponent and
    // must be the very same name and minimum-text objects.
    for (size_t index = 0; index < 15; ++index) {
        EXPECT_TRUE(
            container.attributeNames[index].sharesPayloadWith(component.attributeNames[index]));
        EXPECT_TRUE(
            container.attributeMinimum(index).sharesPayloadWith(component.attributeMinimum(index)));
    }
}

TEST(GLDrawModelVocabularyTest, DrawArraysAndDrawElementsDifferInTheLastName) {
    const ClassVocabulary &arrays = gl::GLDrawArrays::vocabulary;
    const ClassVocabulary &elements = gl::GLDrawElements::vocabulary;
    ASSERT_EQ(arrays.attributeCount(), 30u);
    ASSERT_EQ(elements.attributeCount(), 30u);
    // Positions 0 to 28 are the table both classes share. Only position 29, each class's own
    // attribute, may differ.
    for (size_t index = 0; index < 29; ++index) {
        EXPECT_TRUE(arrays.attributeNames[index].sharesPayloadWith(elements.attributeNames[index]));
    }
    EXPECT_EQ(arrays.attributeNames[29].text(), "first");
    EXPECT_EQ(elements.attributeNames[29].text(), "indices");
    // Index 29 is the own attribute; 1 passes through GLPrimitive to GLComponent's table.
    EXPECT_TRUE(arrays.attributeMaximum(29).sharesPayloadWith(gl::GLDrawArrays::maximumTexts[0]));
    // Position 1 is resolved through two levels of inheritance to GLComponent's own bounds table.
    EXPECT_TRUE(arrays.attributeMaximum(1).sharesPayloadWith(gl::GLComponent::maximumTexts[0]));
}

TEST(GLDrawModelVocabularyTest, BoundTexts) {
    struct Case {
        const ClassVocabulary &vocabulary;
        size_t index;
        const wchar_t *minimum;
        const wchar_t *maximum;
    } cases[] = {
        {gl::GLToolbarButton::vocabulary, 0, L"min", L"max"},
        {gl::GLToolbarButton::vocabulary, 1, L"min", L"32"},
        {gl::GLToolbarButton::vocabulary, 5, L"min", L"max"},
        {gl::GLGenTexture::vocabulary, 15, L"-1", L"max"},
        {gl::GLGenTexture::vocabulary, 16, L"min", L"max"},
        {gl::GLTextBuffer::vocabulary, 16, L"0", L"max"},
        {gl::GLTextBuffer::vocabulary, 17, L"0", L"max"},
        {gl::GLViewport::vocabulary, 2, L"0", L"max"},
        {gl::GLView::vocabulary, 1, L"0", L"max"},
    };
    for (const Case &c : cases) {
        // Names the class and the index in any failure, because all cases share one loop.
        SCOPED_TRACE(c.vocabulary.className.text() + " " + std::to_string(c.index));
        EXPECT_EQ(c.vocabulary.attributeMinimum(c.index).text(), c.minimum);
        EXPECT_EQ(c.vocabulary.attributeMaximum(c.index).text(), c.maximum);
    }
    // The title attribute sits at position 1, the case above whose maximum is "32" instead of
    // "max".
    EXPECT_EQ(gl::GLToolbarButton::vocabulary.indexOfAttribute(gl::GLToolbarButton::titleAttribute),
              1);

    // GLGenTexture passes 0 to 14 on to GLTexture and GLData: "0" at 5 to 8 and 10 to 14.
    for (size_t index = 0; index < 15; ++index) {
        // Example: index 9 gives false and expects "min", while index 10 gives true and expects
        // "0". Positions 0 to 4 are also unbounded.
        const bool bounded = (index >= 5 && index <= 8) || index >= 10;
        EXPECT_EQ(gl::GLGenTexture::vocabulary.attributeMinimum(index).text(),
                  bounded ? L"0" : L"min")
            << index;
    }
}

// Each declaring class has its own constant; subclasses share the declaring class's.
TEST(GLDrawModelVocabularyTest, RepeatedNamesAreSeparateConstants) {
    // Equal by value because both hold the name "width", yet each declaring class owns its own
    // payload.
    EXPECT_EQ(gl::GLCanvas::widthAttribute, gl::GLTexture::widthAttribute);
    EXPECT_FALSE(gl::GLCanvas::widthAttribute.sharesPayloadWith(gl::GLTexture::widthAttribute));
    const int32_t windowWidth = gl::GLWindow::vocabulary.indexOfAttribute("width");
    // GLWindow inherits width from GLCanvas, at position 2 of its table.
    ASSERT_EQ(windowWidth, 2);
    EXPECT_TRUE(
        gl::GLWindow::attributeNames[windowWidth].sharesPayloadWith(gl::GLCanvas::widthAttribute));
}

} // namespace
