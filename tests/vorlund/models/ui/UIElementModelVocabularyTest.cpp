/*
 * Checks the UI element model vocabulary: its class count, how many attributes its classes declare
 * and which names several of them declare, the superclass and table length of chosen classes,
 * attribute positions, bound texts and how each class's own constants share payloads with the
 * declaring class's. Bounds are texts, where "min" and "max" are the placeholders also seen in the
 * other models.
 */
#include "vorlund/models/ui/UIElementModelVocabulary.h"

#include "tests/support/ModelVocabularyChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace vorlund;
namespace ui = vorlund::UIElementModelVocabulary;

namespace {

constexpr MUniqueId uiElementModelKey = static_cast<MUniqueId>(0x8c5fbe988baa5763ull);

TEST(UIElementModelVocabularyTest, ClassesAndDeclaredAttributes) {
    const ModelVocabulary &model = ui::modelVocabulary;
    EXPECT_EQ(model.modelKey, uiElementModelKey);
    EXPECT_EQ(model.classes.size(), 61u);
    const auto declared = vocabularyChecks::declaredAttributeNames(model);
    EXPECT_EQ(declared.size(), 141u);
    // 141 declarations carry 113 distinct names, so 28 declarations repeat a name. The map below
    // accounts for all 28: value gives 7 extra, min and max 4 each, voidValue 3, and the ten names
    // declared twice 1 each.
    EXPECT_EQ(std::set<std::string>(declared.begin(), declared.end()).size(), 113u);
    // 36 of the 61 classes carry a non-empty minimum table.
    EXPECT_EQ(std::count_if(model.classes.begin(), model.classes.end(),
                            [](const ClassVocabulary *c) { return !c->minimumTexts.empty(); }),
              36);

    std::map<std::string, int> repeated;
    for (const std::string &name : declared) {
        ++repeated[name];
    }
    // Dropping names declared once leaves only the repeated ones with their counts, compared whole
    // against the map below.
    std::erase_if(repeated, [](const auto &entry) { return entry.second == 1; });
    const std::map<std::string, int> expected = {
        {"value", 8},       {"min", 5},       {"max", 5},   {"voidValue", 4},    {"fileName", 2},
        {"contentType", 2}, {"precision", 2}, {"group", 2}, {"enableSelect", 2}, {"multiSelect", 2},
        {"selectedRow", 2}, {"title", 2},     {"rows", 2},  {"selected", 2}};
    EXPECT_EQ(repeated, expected);

    vocabularyChecks::expectWellFormed(model);
    vocabularyChecks::expectSharedAcrossThreadsWithoutCounting(model);
}

TEST(UIElementModelVocabularyTest, InheritanceAndTableLengths) {
    // Each shape gives a class name, its superclass name (null for a root) and its table length.
    // TextAreaInput's 60, for instance, fits rows at index 59 in the next test.
    const vocabularyChecks::ClassShape shapes[] = {
        {"UIElement", nullptr, 1},
        {"VisualElement", "UIElement", 40},
        {"Pane", "Container", 46},
        {"VerticalPane", "Pane", 46},
        {"ScrolledPane", "Pane", 46},
        {"OverlayPane", "Pane", 46},
        {"TableCell", "Container", 46},
        {"UIElementMetadata", nullptr, 2},
        {"UIRefreshEvent", "UIElement", 1},
        {"TextAreaInput", "TextInput", 60},
        {"HTMLTextAreaInput", "TextAreaInput", 60},
        {"Table", "Component", 58},
        {"Frame", "Pane", 57},
        {"MenuItemCheck", "MenuItem", 47},
    };
    vocabularyChecks::expectClassShapes(ui::modelVocabulary, shapes);
    // Pane and UIRefreshEvent keep empty bound tables even though Pane has 46 attributes.
    EXPECT_TRUE(ui::Pane::vocabulary.minimumTexts.empty());
    EXPECT_TRUE(ui::UIRefreshEvent::vocabulary.maximumTexts.empty());
    // UIElementMetadata is a second root and does not carry id.
    EXPECT_EQ(ui::UIElementMetadata::vocabulary.indexOfAttribute("id"), -1);
}

TEST(UIElementModelVocabularyTest, RelatedClassesDeclareInTheirOwnOrder) {
    struct Case {
        const ClassVocabulary &vocabulary;
        const char *name;
        int32_t index;
    } cases[] = {
        {ui::DateTimeInput::vocabulary, "max", 53},
        {ui::DateTimeInput::vocabulary, "voidValue", 56},
        {ui::TextInput::vocabulary, "max", 53},
        {ui::TextInput::vocabulary, "placeholder", 57},
        {ui::NumberElement::vocabulary, "min", 50},
        {ui::NumberElement::vocabulary, "voidValue", 53},
        {ui::TextAreaInput::vocabulary, "cols", 58},
        {ui::TextAreaInput::vocabulary, "rows", 59},
        {ui::Button::vocabulary, "width", 9},
    };
    // No SCOPED_TRACE here, so the failure message streams the class and attribute names instead.
    for (const Case &c : cases) {
        EXPECT_EQ(c.vocabulary.indexOfAttribute(c.name), c.index)
            << c.vocabulary.className.text() << " " << c.name;
    }
}

TEST(UIElementModelVocabularyTest, BoundTexts) {
    struct Case {
        const ClassVocabulary &vocabulary;
        const char *attribute;
        const wchar_t *minimum;
        const wchar_t *maximum;
    } cases[] = {
        {ui::Button::vocabulary, "width", L"-1", L"max"},
        {ui::Button::vocabulary, "imagePath", L"min", L"128"},
        {ui::Button::vocabulary, "hAlign", L"min", L"16"},
        {ui::UIElementMetadata::vocabulary, "name", L"min", L"4000"},
        {ui::TextAreaInput::vocabulary, "cols", L"1", L"max"},
        {ui::TextAreaInput::vocabulary, "value", L"min", L"4000"},
        {ui::Link::vocabulary, "text", L"min", L"4096"},
        {ui::Browser::vocabulary, "title", L"min", L"2048"},
        {ui::Frame::vocabulary, "title", L"min", L"255"},
        {ui::Table::vocabulary, "displayRowOffset", L"0", L"max"},
        {ui::Table::vocabulary, "displayRowCount", L"1", L"max"},
        {ui::NumberInput::vocabulary, "min", L"min", L"max"},
        {ui::NumberInput::vocabulary, "max", L"min", L"max"},
        {ui::OverlayPane::vocabulary, "id", L"min", L"128"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vocabulary.className.text() + " " + c.attribute);
        const int32_t index = c.vocabulary.indexOfAttribute(c.attribute);
        // Stops the case before attributeMinimum and attributeMaximum are called with -1.
        ASSERT_GE(index, 0);
        EXPECT_EQ(c.vocabulary.attributeMinimum(index).text(), c.minimum);
        EXPECT_EQ(c.vocabulary.attributeMaximum(index).text(), c.maximum);
    }
    // Button's width is declared by VisualElement, at position 8 of its table.
    EXPECT_TRUE(ui::Button::vocabulary.attributeMinimum(9).sharesPayloadWith(
        ui::VisualElement::minimumTexts[8]));
}

// Every class carries an identifier and a text constant for each of its attributes, the
// inherited ones copied from its direct superclass over the declaring class's texts.
TEST(UIElementModelVocabularyTest, EveryClassHasItsOwnAttributeConstants) {
    // Button's width constant is VisualElement's payload, not a copy.
    EXPECT_TRUE(ui::Button::widthAttribute.sharesPayloadWith(ui::VisualElement::widthAttribute));
    EXPECT_TRUE(
        ui::Button::widthAttributeText.sharesPayloadWith(ui::VisualElement::widthAttributeText));
    EXPECT_EQ(ui::Button::widthAttributeText.text(), L"width");
    // Button's width text refers to VisualElement's storage rather than owning one.
    EXPECT_FALSE(ui::Button::widthAttributeText.isOwning());
    // The inherited name at index 9 of Button's table is the same payload as Button's width
    // constant.
    EXPECT_TRUE(ui::Button::attributeNames[9].sharesPayloadWith(ui::Button::widthAttribute));
    // An attribute named like a bound placeholder is still a constant of its own.
    EXPECT_FALSE(
        ui::NumberElement::minAttributeText.sharesPayloadWith(ui::NumberElement::minimumTexts[1]));
    // Equal by text yet separate payloads: the min attribute's name and the placeholder bound at
    // position 1.
    EXPECT_EQ(ui::NumberElement::minAttributeText, ui::NumberElement::minimumTexts[1]);
    // value is declared again by unrelated classes, so TextInput's and NumberInput's constants are
    // separate.
    EXPECT_FALSE(ui::TextInput::valueAttribute.sharesPayloadWith(ui::NumberInput::valueAttribute));
}

} // namespace
