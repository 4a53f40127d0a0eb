// The table editor's rules over the small bundle of LocalizationFixture, whose main table has
// the keys alpha2, beta, englishOnly, Gamma and Alpha:x (in the editor's order), here with
// CFBundleDisplayName besides.
#include "app/localization/LocalizationEditor.h"

#include "platform/foundation/StringDictionaryFile.h"
#include "tests/app/localization/LocalizationFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::Pair;

namespace {

class LocalizationEditorTest : public localizationtest::LocalizationFixture {
protected:
    LocalizationEditorTest() {
        localizationtest::writeDictionary(bundleFolder / "en.lproj/Strings.strings",
                                          {{"beta", "Beta"},
                                           {"Alpha:x", "Alpha x"},
                                           {"CFBundleDisplayName", "Magnetometer"},
                                           {"Gamma", "Gamma"}});
        center.addObserver(SLLocalization::enableColdStartNotification,
                           [this](const platform::Notification &) { ++coldStarts; });
    }

    int coldStarts = 0;
};

TEST_F(LocalizationEditorTest, FieldsShowUserTextsInGreenAndDefaultsInBlue) {
    localizationtest::writeDictionary(documents / "user_de_Strings.plist", {{"beta", "Meine"}});
    const auto localization = load();
    const LocalizationEditor editor(*localization, center, "./Strings");
    EXPECT_EQ(editor.title(), "Texts");
    ASSERT_EQ(editor.numberOfKeys(), 4u);

    struct Case {
        const char *header;
        const char *text;
        const char *placeholder;
        platform::ui::Colour colour;
        LocalizationEditor::ReturnKey returnKey;
    };
    using enum LocalizationEditor::ReturnKey;
    const Case cases[] = {
        {"beta", "Meine", "Beta auf Deutsch", LocalizationEditor::userTextColour, next},
        {"Title", "Magnetometer", "Magnetometer", LocalizationEditor::defaultTextColour, next},
        {"Gamma", "Gamma auf Deutsch", "Gamma auf Deutsch", LocalizationEditor::defaultTextColour,
         next},
        {"Alpha:x", "Alpha x", "Alpha x", LocalizationEditor::defaultTextColour, done},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case &expected = cases[index];
        const LocalizationEditor::Field field = editor.field(index);
        EXPECT_EQ(editor.header(index), expected.header);
        EXPECT_EQ(field.text, expected.text) << expected.header;
        EXPECT_EQ(field.placeholder, expected.placeholder) << expected.header;
        EXPECT_EQ(field.colour, expected.colour) << expected.header;
        EXPECT_EQ(field.returnKey, expected.returnKey) << expected.header;
    }
    EXPECT_EQ(editor.fieldAfterReturn(0), 1u);
    EXPECT_EQ(editor.fieldAfterReturn(3), std::nullopt);
}

TEST_F(LocalizationEditorTest, KeystrokesStoreTheWholeTextAndEmptyingRemovesTheKey) {
    const auto localization = load();
    LocalizationEditor editor(*localization, center, "./Strings");
    EXPECT_TRUE(editor.textDidChange(2, "G"));
    EXPECT_TRUE(editor.textDidChange(2, "Ga"));
    editor.textDidEndEditing(2, "Ga");
    EXPECT_THAT(editor.userDictionary(), ElementsAre(Pair("Gamma", "Ga")));
    EXPECT_EQ(editor.field(2).colour, LocalizationEditor::userTextColour);
    EXPECT_EQ(coldStarts, 2);

    editor.textDidChange(2, "");
    editor.textDidEndEditing(2, "");
    EXPECT_TRUE(editor.userDictionary().empty());
    EXPECT_EQ(editor.field(2).text, "Gamma auf Deutsch");
    EXPECT_EQ(editor.field(2).colour, LocalizationEditor::defaultTextColour);

    // A field that is not one of the keys' (the entry view's, another screen's) edits nothing.
    const int before = coldStarts;
    EXPECT_FALSE(editor.textDidChange(4, "stray"));
    editor.textDidEndEditing(17, "");
    EXPECT_TRUE(editor.userDictionary().empty());
    EXPECT_EQ(coldStarts, before);
}

TEST_F(LocalizationEditorTest, LeavingStoresTheWorkingCopyEvenWithoutChanges) {
    const auto localization = load();
    LocalizationEditor(*localization, center, "./Strings").store();
    const platform::PropertyListReading written =
        platform::readPropertyListDictionary(documents / "user_de_Strings.plist");
    ASSERT_EQ(written.outcome, platform::PropertyListReading::Outcome::read);
    EXPECT_TRUE(platform::propertyListStringEntries(written.root.get()).empty());
    EXPECT_EQ(coldStarts, 0);

    // The working copy starts from the stored table, and a new text reaches the lookup.
    LocalizationEditor editor(*localization, center, "./Strings");
    editor.textDidChange(0, "Neue Beta");
    editor.store();
    EXPECT_EQ(localization->localizedString(*mainBundle, "beta", "", "Strings"), "Neue Beta");
    LocalizationEditor again(*localization, center, "./Strings");
    EXPECT_EQ(again.getUserLocalizationValueForKey("beta"), "Neue Beta");
}

// Two windows of the program (two processes) over one user folder, each with the editor open
// and a key of its own typed, and one key typed in both. Each window stores when it loses the
// focus to the other and again when its editor is left, in any order: the file keeps both
// windows' own keys, and of the key both typed, the text stored first after the typing by the
// window that stored it later.
TEST_F(LocalizationEditorTest, EditorsOfTwoProcessesKeepEachOthersKeysInAnyOrderOfStores) {
    const struct {
        const char *what;
        const char *stores; // the windows, in the order they store
        const char *shared; // the shared key's text at the end
    } cases[] = {
        {"each leaves once", "AB", "from B"},
        {"each loses the focus, then each leaves", "ABAB", "from B"},
        {"B stores first", "BABA", "from A"},
        {"B leaves after its store on losing the focus", "ABB", "from B"},
        {"A stores twice after B", "BAA", "from A"},
    };
    const std::filesystem::path file = documents / "user_de_Strings.plist";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(documents);
        localizationtest::writeDictionary(file, {{"Alpha:x", "kept"}});
        const auto first = load();
        const auto second = load();
        LocalizationEditor a(*first, center, "./Strings");
        LocalizationEditor b(*second, center, "./Strings");
        ASSERT_TRUE(a.textDidChange(0, "from A")); // beta
        ASSERT_TRUE(b.textDidChange(2, "from B")); // Gamma
        ASSERT_TRUE(a.textDidChange(3, "from A")); // Alpha:x
        ASSERT_TRUE(b.textDidChange(3, "from B"));
        for (const char *window = c.stores; *window; ++window) {
            EXPECT_TRUE((*window == 'A' ? a : b).store());
        }
        EXPECT_THAT(platform::readStringDictionaryFile(file, 1 << 20).texts,
                    ElementsAre(Pair("Alpha:x", c.shared), Pair("Gamma", "from B"),
                                Pair("beta", "from A")));
    }
}

} // namespace
