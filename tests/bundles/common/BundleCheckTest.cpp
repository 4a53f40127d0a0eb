// The bundle check: both product bundles as the build makes them hold every name the program
// asks for (app/resources/BundleNames.h) in every language, every language's tables hold the
// keys the others hold, and every property list in them parses; and the check itself finds each
// kind of fault in a damaged copy of a bundle.
#include "app/resources/BundleNames.h"

#include "platform/bundle/Bundle.h"
#include "platform/bundle/StringTable.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/image/PngFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SettingsPage.h"
#include "tests/support/BundleDocuments.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/support/FileContents.h"

using testsupport::contentsOf;

// The platform's navigation bars ask the main bundle for their back button's word by this key.
static_assert(std::string_view(BundleNames::Text::back) ==
              platform::ui::NavigationController::backTitleKey);

namespace {

// The build defines this folder, which holds one built bundle per product, named as in the test
// below.
const std::filesystem::path builtBundles = VORLUND_BUNDLES_DIR;

// Each wide character is converted to one char.
std::string narrowName(const wchar_t *wide) {
    // The names are ASCII.
    return std::string(wide, wide + std::wcslen(wide));
}

// "base.png" with the suffix before the extension: "base@2x.png", "base-pad.png".
std::string twinName(std::string_view name, std::string_view suffix) {
    const std::size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)).append(suffix).append(name.substr(dot));
}

// Every fault of the bundle in the folder, one line each naming the file and what it lacks.
std::vector<std::string> bundleProblems(const std::filesystem::path &folder) {
    // Problems are collected rather than stopping at the first, so one run reports every fault.
    std::vector<std::string> problems;
    const auto problem = [&](const std::string &text) { problems.push_back(text); };

    // First pass: every .plist and .strings file anywhere in the tree must parse, including those
    // in the settings bundle and in each language folder.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::filesystem::path extension = entry.path().extension();
        if (extension != ".plist" && extension != ".strings") {
            continue;
        }
        const platform::PropertyListReading reading =
            platform::readPropertyListDictionary(entry.path());
        if (reading.outcome != platform::PropertyListReading::Outcome::read) {
            // The path is relative to the bundle, for example "Settings.bundle/Root.plist does not
            // parse: …", which the damage cases match.
            problem(std::filesystem::relative(entry.path(), folder).string() +
                    " does not parse: " + reading.problem);
        }
    }

    const platform::Bundle bundle(folder);
    for (const char *key : BundleNames::Setting::all) {
        // The localised-bundles setting is a list of dictionaries and must have at least one
        // entry. Every other setting must be a string.
        const bool present = std::string_view(key) == BundleNames::Setting::localizedBundles
                                 ? !bundle.infoDictionaries(key).empty()
                                 : bundle.infoString(key).has_value();
        if (!present) {
            problem(std::string("Info.plist lacks ") + key);
        }
    }

    // The documentation tab opens the manual from the bundle.
    if (const std::optional<std::string> manual =
            bundle.infoString(BundleNames::Setting::documentationLink);
        manual && !std::filesystem::is_regular_file(folder / *manual)) {
        problem("no manual page " + *manual);
    }

    // A picture counts as present only when it reads as a PNG, so a file holding other bytes is
    // reported like a missing one.
    const auto requirePicture = [&](const std::string &name) {
        if (!platform::PngFile::read((folder / name).string())) {
            problem("no picture " + name);
        }
    };
    for (const char *name : BundleNames::Image::all) {
        requirePicture(name);
        requirePicture(twinName(name, "@2x"));
    }
    // Captures each url="…" attribute value. Group 1 is the texture's file name.
    const std::regex textureName("url=\"([^\"]+)\"");
    const auto requireDocument = [&](const wchar_t *document, bool padTwins) {
        // A missing document is reported and its textures are not looked for.
        const std::filesystem::path file = folder / narrowName(document);
        if (!std::filesystem::is_regular_file(file)) {
            problem("no document " + file.filename().string());
            return;
        }
        const std::string text = contentsOf(file);
        for (std::sregex_iterator match(text.begin(), text.end(), textureName), end; match != end;
             ++match) {
            requirePicture((*match)[1]);
            if (padTwins) {
                // Skins also need each texture's -pad twin, for example "unit_angle-pad.png".
                // Fonts do not.
                requirePicture(twinName((*match)[1].str(), "-pad"));
            }
        }
    };
    for (const wchar_t *skin : BundleNames::Document::skins) {
        requireDocument(skin, true);
    }
    for (const wchar_t *font : BundleNames::Document::fonts) {
        requireDocument(font, false);
    }

    const auto requireTexts = [&](const std::filesystem::path &tableFile,
                                  const std::vector<std::string> &keys) {
        const platform::StringTable table = platform::StringTable::read(tableFile);
        for (const std::string &key : keys) {
            const std::string *text = table.find(key);
            // A key counts as missing when it is absent and also when its text is empty.
            if (!text || text->empty()) {
                problem(std::filesystem::relative(tableFile, folder).string() + " lacks \"" + key +
                        "\"");
            }
        }
    };
    // The application table must hold the program's own texts and the hint keys.
    std::vector<std::string> applicationKeys(std::begin(BundleNames::Text::all),
                                             std::end(BundleNames::Text::all));
    for (const std::string &hint : testsupport::hintKeys()) {
        applicationKeys.push_back(hint);
    }

    // The settings page's own texts are looked up in its table too.
    const std::filesystem::path settings = folder / BundleNames::settingsBundle;
    const std::string settingsTable = BundleNames::settingsTable;
    const std::vector<platform::ui::SettingsEntry> page =
        platform::ui::readSettingsPage(settings / (settingsTable + ".plist"));
    if (page.empty()) {
        problem("the settings page has no entries");
    }
    std::vector<std::string> settingsKeys(std::begin(BundleNames::SettingsText::all),
                                          std::end(BundleNames::SettingsText::all));
    for (const platform::ui::SettingsEntry &entry : page) {
        // Each entry's non-empty title and footer, and each of its titles, is a text the settings
        // table must translate.
        for (const std::string &text : {entry.title, entry.footer}) {
            if (!text.empty()) {
                settingsKeys.push_back(text);
            }
        }
        settingsKeys.insert(settingsKeys.end(), entry.titles.begin(), entry.titles.end());
        // An entry may open only screens the program knows. The loop below then requires each
        // known screen to be opened by at least one entry.
        if (!entry.screen.empty() && std::ranges::find(BundleNames::Screen::all, entry.screen) ==
                                         std::end(BundleNames::Screen::all)) {
            problem("the settings page opens the unknown screen " + entry.screen);
        }
    }
    for (const char *screen : BundleNames::Screen::all) {
        if (std::ranges::none_of(page, [&](const platform::ui::SettingsEntry &entry) {
                return entry.screen == screen;
            })) {
            problem(std::string("the settings page does not open ") + screen);
        }
    }

    const auto tableFile = [](const std::filesystem::path &bundleFolder, const char *language,
                              const std::string &table) {
        // For example, the bundle folder, "de" and "Root" give <bundle>/de.lproj/Root.strings.
        return bundleFolder / (std::string(language) + ".lproj") / (table + ".strings");
    };
    // What one language's table says, every other language's says too: a key one lacks would
    // show in that language as the key's English.
    for (const char *language : BundleNames::languages) {
        // Every key found in any language's table is added to the required keys. The required set
        // thus becomes the union over all languages, and each table is then checked against it.
        for (const auto &[keys, bundleFolder, table] :
             {std::tuple{&applicationKeys, folder, std::string(BundleNames::applicationTable)},
              std::tuple{&settingsKeys, settings, settingsTable}}) {
            const platform::StringTable strings =
                platform::StringTable::read(tableFile(bundleFolder, language, table));
            for (const auto &[key, text] : strings.texts()) {
                keys->push_back(key);
            }
        }
    }
    // Sorting and removing duplicates means each key is checked, and reported, once per table.
    for (std::vector<std::string> *keys : {&applicationKeys, &settingsKeys}) {
        std::ranges::sort(*keys);
        keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    }
    for (const char *language : BundleNames::languages) {
        requireTexts(tableFile(folder, language, BundleNames::applicationTable), applicationKeys);
        requireTexts(tableFile(settings, language, settingsTable), settingsKeys);
        // Each localisation section names a bundle path and a table. That table must exist in
        // every language. A section lacking one of these settings reads it as an empty string.
        for (const auto &section :
             bundle.infoDictionaries(BundleNames::Setting::localizedBundles)) {
            const auto setting = [&](std::string_view name) {
                const auto found = section.find(name);
                return found == section.end() ? std::string() : found->second;
            };
            const std::filesystem::path file =
                tableFile(folder / setting("bundlePath"), language, setting("tableName"));
            if (!std::filesystem::is_regular_file(file)) {
                problem("the localisation section \"" + setting("title") + "\" has no " +
                        std::filesystem::relative(file, folder).string());
            }
        }
    }
    return problems;
}

TEST(BundleCheckTest, BothProductBundlesHoldEveryNameTheProgramUses) {
    for (const char *product : {"magnetometer", "acceleration"}) {
        SCOPED_TRACE(product);
        // Each problem becomes its own failure, traced with the product's name.
        const std::vector<std::string> problems = bundleProblems(builtBundles / product);
        for (const std::string &problem : problems) {
            ADD_FAILURE() << problem;
        }
    }
}

// Text replaced in a file of the bundle copy; the original must be there.
void replaceInFile(const std::filesystem::path &file, std::string_view original,
                   std::string_view replacement) {
    std::string text = contentsOf(file);
    // Only the first occurrence is replaced. The file is written back in binary mode and
    // truncated, so no line endings change.
    const std::size_t place = text.find(original);
    ASSERT_NE(place, std::string::npos) << file << " has no " << original;
    text.replace(place, original.size(), replacement);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(BundleCheckTest, ACopyWithOneFaultIsFoundOutByName) {
    struct Case {
        const char *fault;
        std::function<void(const std::filesystem::path &)> damage;
        const char *reported; // a line of the check's report holds this
    };
    const Case cases[] = {
        {"a hint missing in German",
         [](const std::filesystem::path &copy) {
             // The rename leaves "MagneticNorthMode" missing in German while English still holds
             // it. The new key may add further reports, but the case looks only for this one.
             replaceInFile(copy / "de.lproj/Localizable.strings", "<key>MagneticNorthMode<",
                           "<key>MagneticNorth<");
         },
         "de.lproj/Localizable.strings lacks \"MagneticNorthMode\""},
        {"a shell text missing in English",
         [](const std::filesystem::path &copy) {
             replaceInFile(copy / "en.lproj/Localizable.strings", "<key>Documentation<",
                           "<key>Manual<");
         },
         "en.lproj/Localizable.strings lacks \"Documentation\""},
        {"a text only English has",
         [](const std::filesystem::path &copy) {
             // The key is inserted after the first "<dict>", into English only. Because of the
             // union of keys, German is then reported as lacking it.
             replaceInFile(copy / "en.lproj/Localizable.strings", "<dict>",
                           "<dict><key>Only English</key><string>Only English</string>");
         },
         "de.lproj/Localizable.strings lacks \"Only English\""},
        {"a settings text only German has",
         [](const std::filesystem::path &copy) {
             replaceInFile(copy / "Settings.bundle/de.lproj/Root.strings", "<dict>",
                           "<dict><key>Nur Deutsch</key><string>Nur Deutsch</string>");
         },
         "Settings.bundle/en.lproj/Root.strings lacks \"Nur Deutsch\""},
        {"a texture's pad picture missing",
         [](const std::filesystem::path &copy) {
             std::filesystem::remove(copy / "unit_angle-pad.png");
         },
         "no picture unit_angle-pad.png"},
        {"a sharp picture that is no picture",
         [](const std::filesystem::path &copy) {
             // The file exists but does not read as a PNG.
             std::ofstream(copy / "settings@2x.png", std::ios::trunc) << "not a picture";
         },
         "no picture settings@2x.png"},
        {"a settings page that does not parse",
         [](const std::filesystem::path &copy) {
             // Replacing the first "<array>" with "<dict>" leaves a file that no longer parses.
             replaceInFile(copy / "Settings.bundle/Root.plist", "<array>", "<dict>");
         },
         "Settings.bundle/Root.plist does not parse"},
        {"a screen's title missing in the settings table",
         [](const std::filesystem::path &copy) {
             replaceInFile(copy / "Settings.bundle/de.lproj/Root.strings", "<key>Recommend<",
                           "<key>Recommended<");
         },
         "Settings.bundle/de.lproj/Root.strings lacks \"Recommend\""},
        {"a settings title without its translation",
         [](const std::filesystem::path &copy) {
             // The changed title becomes a required key that neither language's table has. The
             // expected text leaves out the language folder, so a line for either language
             // matches.
             replaceInFile(copy / "Settings.bundle/Root.plist", "Keep the screen on",
                           "Keep the display on");
         },
         "Root.strings lacks \"Keep the display on\""},
        {"a settings screen the program does not know",
         [](const std::filesystem::path &copy) {
             replaceInFile(copy / "Settings.bundle/Root.plist",
                           "ApplicationSocialShareViewController", "ShareViewController");
         },
         "opens the unknown screen ShareViewController"},
        {"a setting missing from Info.plist",
         [](const std::filesystem::path &copy) {
             replaceInFile(copy / "Info.plist", "<key>M_DOC_LINK<", "<key>M_DOCUMENTATION<");
         },
         "Info.plist lacks M_DOC_LINK"},
        {"a localisation section without its table",
         [](const std::filesystem::path &copy) {
             // Removing the table fails the localisation check for the section titled "Settings".
             std::filesystem::remove(copy / "Settings.bundle/en.lproj/Root.strings");
         },
         "the localisation section \"Settings\" has no Settings.bundle/en.lproj/Root.strings"},
        {"the manual missing",
         [](const std::filesystem::path &copy) {
             std::filesystem::remove(copy / "manual/index.html");
         },
         "no manual page manual/index.html"},
        {"a font's atlas missing",
         [](const std::filesystem::path &copy) {
             std::filesystem::remove(copy / "zelvora_font.png");
         },
         "no picture zelvora_font.png"},
        {"a skin document missing",
         [](const std::filesystem::path &copy) {
             std::filesystem::remove(copy / "skin_hud_container.xml");
         },
         "no document skin_hud_container.xml"},
    };
    // The fixture: a copy of a product bundle whose pictures are one pixel each (the check asks
    // only that a picture reads), undamaged; each case damages a copy of it.
    testsupport::TemporaryFolder fixtureFolder;
    // The fixture is copied once from the built bundle of the "acceleration" product.
    const std::filesystem::path fixture = fixtureFolder.path() / "bundle";
    std::filesystem::copy(builtBundles / "acceleration", fixture,
                          std::filesystem::copy_options::recursive);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(fixture)) {
        // Every PNG is rewritten as one pixel, which keeps each case's copy small while every
        // picture still reads.
        if (entry.path().extension() == ".png") {
            ASSERT_TRUE(platform::PngFile::write(entry.path().string(), platform::RgbaImage(1, 1)));
        }
    }
    // The undamaged fixture must report nothing, so each case's reported line can only come from
    // its damage.
    ASSERT_EQ(bundleProblems(fixture), std::vector<std::string>{});

    for (const Case &test : cases) {
        SCOPED_TRACE(test.fault);
        testsupport::TemporaryFolder folder;
        const std::filesystem::path copy = folder.path() / "bundle";
        // Each case damages a fresh copy of the fixture, so the faults never add up.
        std::filesystem::copy(fixture, copy, std::filesystem::copy_options::recursive);
        test.damage(copy);
        const std::vector<std::string> problems = bundleProblems(copy);
        EXPECT_TRUE(std::ranges::any_of(problems, [&](const std::string &problem) {
            // The expected text only has to appear inside some line. Other lines may be reported
            // as well.
            return problem.find(test.reported) != std::string::npos;
        })) << testing::PrintToString(problems);
    }
}

} // namespace
