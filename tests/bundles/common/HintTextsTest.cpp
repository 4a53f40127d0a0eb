// The instrument's hint texts in every language of the bundle: each table names every mode the
// visualiser can announce, and each text draws with the hint font (no character left out) on
// one line of the 320-unit head-up strip.
#include "tests/support/BundleDocuments.h"

#include "platform/bundle/StringTable.h"
#include "tests/bundles/common/BundleTestPaths.h"
#include "vorlund/MStringCRef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace vorlund;

namespace {

using bundletest::common;

constexpr MUniqueId hintFont = static_cast<MUniqueId>(0xea8918c7e8db2fbaull);
// The strip is 320 units wide and the hint text 13.33 units a line (the application's scale on
// a 320-point strip); a text keeps 10 units clear at either end.
constexpr float stripWidth = 320.0f;
constexpr float hintScale = 13.33f;
constexpr float margin = 10.0f;

std::vector<std::filesystem::path> localizations() {
    std::vector<std::filesystem::path> folders;
    for (const auto &entry : std::filesystem::directory_iterator(common)) {
        if (entry.path().extension() == ".lproj") {
            folders.push_back(entry.path());
        }
    }
    return folders;
}

TEST(HintTextsTest, EveryLanguageHasEveryHintAndEachDrawsWholeOnOneLineOfTheStrip) {
    testsupport::SceneStore scene;
    testsupport::readDocument(scene, common / "DialogFont20.xml", scene.contextReference);
    const testsupport::LoadedFont font = testsupport::loadedFont(scene, hintFont);
    const std::vector<std::filesystem::path> folders = localizations();
    ASSERT_GE(folders.size(), 2u); // English and German at least

    for (const std::filesystem::path &folder : folders) {
        const platform::StringTable table =
            platform::StringTable::read(folder / "Localizable.strings");
        for (const std::string &key : testsupport::hintKeys()) {
            SCOPED_TRACE(folder.filename().string() + " " + key);
            const std::string *text = table.find(key);
            ASSERT_NE(text, nullptr);
            ASSERT_FALSE(text->empty());
            const std::wstring wide = MStringCRef::fromUtf8(*text).text();
            for (wchar_t character : wide) {
                // A space is drawn by the font's space width, not by a glyph.
                EXPECT_TRUE(character == L' ' || font.glyph(character))
                    << "U+" << std::hex << static_cast<unsigned>(character)
                    << " is not in the font";
            }
            EXPECT_LE(font.width(wide) * hintScale, stripWidth - 2 * margin);
        }
    }
}

} // namespace
