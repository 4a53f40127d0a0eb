/*
 * Tests platform::Bundle on a bundle folder that each fixture builds fresh in a temporary folder.
 * The covered behaviour is: settings read from Info.plist, the identifier, resources found by
 * exact name and only inside the folder, resources opened by descriptor through openBeneath in its
 * two resolutions, and localized strings. readDescriptor turns each opened descriptor into its
 * contents or nullopt, so every open is judged by what it actually reads. The string tests set the
 * language environment before constructing each Bundle and install a process-wide lookup only for
 * one test, removing it again before the test ends.
 */
#include "platform/bundle/Bundle.h"

#include "platform/bundle/LocalizedStringLookup.h"
#include "tests/support/ScopedEnvironment.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using platform::Bundle;
using testsupport::TemporaryFolder;

namespace {

class BundleTest : public ::testing::Test {
protected:
    // The folder holds an Info.plist with a string, an integer and the identifier, a plain
    // resource skin.xml, an en.lproj folder, and two links that the resource tests depend on.
    BundleTest() {
        std::filesystem::create_directories(bundleFolder / "en.lproj");
        std::ofstream(bundleFolder / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>magnetometer</string>"
               "<key>M_DOC_LINK</key><string>https://example.org/manual</string>"
               "<key>M_COUNT</key><integer>3</integer></dict></plist>\n";
        std::ofstream(bundleFolder / "skin.xml") << "<MetaStore/>";
        std::ofstream(bundleFolder / "en.lproj" / "Localizable.strings") << "x";
        std::ofstream(folder.path() / "secret.txt") << "outside";
        // An absolute link to secret.txt, which lies next to the bundle folder and outside it;
        // every lookup and open of escape.txt must refuse it.
        std::filesystem::create_symlink(folder.path() / "secret.txt", bundleFolder / "escape.txt");
        // A relative target resolves against the link's own folder, so alias.xml points at
        // skin.xml inside the bundle.
        std::filesystem::create_symlink("skin.xml", bundleFolder / "alias.xml");
    }

    TemporaryFolder folder;
    // The folder name ends in ".bundle", and that whole name, not just "magnetometer", is the
    // identifier when Info.plist gives none.
    std::filesystem::path bundleFolder = folder.path() / "magnetometer.bundle";
};

TEST_F(BundleTest, SettingsComeFromInfoPlist) {
    const Bundle bundle(bundleFolder);
    EXPECT_EQ(bundle.infoString("M_DOC_LINK"), "https://example.org/manual");
    // M_COUNT is an <integer>, so infoString answers nothing rather than the text "3".
    EXPECT_EQ(bundle.infoString("M_COUNT"), std::nullopt) << "not a text";
    EXPECT_EQ(bundle.infoString("M_ABSENT"), std::nullopt);
    EXPECT_EQ(bundle.identifier(), "magnetometer");
}

TEST_F(BundleTest, WithoutUsableSettingsTheFolderNamesTheBundle) {
    // An empty string stands for no Info.plist at all; the other text exists but does not parse.
    for (const char *info : {"", "not a property list"}) {
        std::filesystem::remove(bundleFolder / "Info.plist");
        if (*info) {
            std::ofstream(bundleFolder / "Info.plist") << info;
        }
        // With a trailing slash the identifier is still "magnetometer.bundle", not an empty last
        // component.
        const Bundle bundle(bundleFolder.string() + "/");
        EXPECT_EQ(bundle.infoString("M_DOC_LINK"), std::nullopt);
        EXPECT_EQ(bundle.identifier(), "magnetometer.bundle");
        // Info.plist exists exactly when this case wrote one, so the bundle neither removed nor
        // created it.
        EXPECT_TRUE(std::filesystem::exists(bundleFolder / "Info.plist") == (*info != 0))
            << "a bundle's files are never moved";
    }
}

TEST_F(BundleTest, ResourcesAreFoundByExactNameInsideTheBundleOnly) {
    const Bundle bundle(bundleFolder);
    EXPECT_EQ(bundle.pathForResource("skin.xml"), bundleFolder / "skin.xml");
    EXPECT_EQ(bundle.pathForResource("alias.xml"), bundleFolder / "alias.xml")
        << "a link that stays inside is fine";
    // Each name is empty, differs in case or extension, names a folder, holds a separator or dot
    // component, is absolute, or is the link leading out.
    const char *refused[] = {
        "",
        "skin",
        "SKIN.XML",
        ".",
        "..",
        "../secret.txt",
        "en.lproj",
        "en.lproj/Localizable.strings",
        "/etc/passwd",
        "./skin.xml",
        "escape.txt",
    };
    for (const char *name : refused) {
        EXPECT_EQ(bundle.pathForResource(name), std::nullopt) << name;
    }
    // The 13 bytes hold a NUL right after "skin.xml", and the name must be refused as a whole
    // rather than matched as skin.xml.
    EXPECT_EQ(bundle.pathForResource(std::string_view("skin.xml\0.png", 13)), std::nullopt);
}

// The contents behind a descriptor, or nothing for -1 (the descriptor is closed).
std::optional<std::string> readDescriptor(int descriptor) {
    // The open functions answer -1 on refusal; nullopt keeps a refusal apart from an empty file.
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[256];
    ssize_t count;
    // Reading stops at end of file (0) or on an error (-1), keeping whatever was read before it.
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0) {
        contents.append(buffer, static_cast<size_t>(count));
    }
    // Closing here means no case leaks the descriptor it opened.
    close(descriptor);
    return contents;
}

TEST_F(BundleTest, ResourcesAreOpenedBeneathTheFolderWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until a writer appears, so this entry checks that
    // it is refused without waiting.
    ASSERT_EQ(mkfifo((bundleFolder / "pipe.xml").c_str(), 0600), 0);
    std::filesystem::create_directories(bundleFolder / "sub");
    std::ofstream(bundleFolder / "sub" / "inner.xml") << "inner";
    const Bundle bundle(bundleFolder);
    // The two columns differ only for alias.xml: the kernel resolution follows a link that stays
    // inside, while the walk follows no link at all.
    const struct {
        const char *name;
        std::optional<std::string> kernel; // what openat2 beneath the folder opens
        std::optional<std::string> walk;   // what the walk without following links opens
    } cases[] = {
        {"skin.xml", "<MetaStore/>", "<MetaStore/>"},
        {"alias.xml", "<MetaStore/>", std::nullopt}, // a link inside: only the kernel follows
        {"escape.txt", std::nullopt, std::nullopt},  // a link leading out
        {"pipe.xml", std::nullopt, std::nullopt},    // a FIFO: refused, not waited for
        {"en.lproj", std::nullopt, std::nullopt},    // a folder
        {"sub/inner.xml", "inner", "inner"},
        {"../secret.txt", std::nullopt, std::nullopt},
        {"sub/../../secret.txt", std::nullopt, std::nullopt},
        {"/etc/passwd", std::nullopt, std::nullopt},
        {"missing.xml", std::nullopt, std::nullopt},
    };
    // The O_PATH descriptor reads nothing itself; it only anchors every openBeneath call below.
    const int folderDescriptor = open(bundleFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderDescriptor, 0);
    for (const auto &c : cases) {
        EXPECT_EQ(readDescriptor(platform::openBeneath(folderDescriptor, c.name)), c.kernel)
            << c.name;
        EXPECT_EQ(readDescriptor(platform::openBeneath(folderDescriptor, c.name,
                                                       platform::BeneathResolution::walk)),
                  c.walk)
            << c.name;
    }
    close(folderDescriptor);
    // openResource reaches a plain top-level name, yet refuses sub/inner.xml, which openBeneath
    // alone opens.
    EXPECT_EQ(readDescriptor(bundle.openResource("skin.xml")), "<MetaStore/>");
    EXPECT_EQ(readDescriptor(bundle.openResource("sub/inner.xml")), std::nullopt)
        << "resources are plain names";

    // A resource found by name and then swapped for a link leading out is not opened.
    ASSERT_TRUE(bundle.pathForResource("skin.xml"));
    // Swapping the file for an outward link after the name was found shows that openResource
    // resolves again when it opens, instead of trusting the earlier lookup.
    std::filesystem::remove(bundleFolder / "skin.xml");
    std::filesystem::create_symlink(folder.path() / "secret.txt", bundleFolder / "skin.xml");
    EXPECT_EQ(readDescriptor(bundle.openResource("skin.xml")), std::nullopt);
}

TEST_F(BundleTest, AFifoOrADeeplyNestedInfoPlistLeavesTheSettingsEmpty) {
    // A valid M_DOC_LINK comes before 300 nested arrays, and the whole settings must still come
    // out empty, not "x".
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>M_DOC_LINK</key>"
                       "<string>x</string><key>deep</key>";
    for (int level = 0; level < 300; ++level) {
        deep += "<array>";
    }
    for (int level = 0; level < 300; ++level) {
        deep += "</array>";
    }
    deep += "</dict></plist>";
    for (const char *kind : {"fifo", "deep"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove(bundleFolder / "Info.plist");
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(mkfifo((bundleFolder / "Info.plist").c_str(), 0600), 0);
        } else {
            std::ofstream(bundleFolder / "Info.plist") << deep;
        }
        // Building the bundle on another thread lets a blocking open or a runaway parse show up as
        // a timeout instead of hanging the test.
        auto made = std::async(std::launch::async,
                               [&] { return Bundle(bundleFolder).infoString("M_DOC_LINK"); });
        if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked";
            // A non-blocking open for writing releases a reader stuck opening the FIFO, and
            // closing it at once gives that reader end of file, so get() below can return.
            close(open((bundleFolder / "Info.plist").c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(made.get(), std::nullopt);
    }
}

// A bundle with string tables in several localizations; the preferred languages are set for
// each case, since a bundle chooses its localization on its first lookup.
class BundleStringsTest : public ::testing::Test {
protected:
    // Localizable exists in en, de and de-AT, and Hints only in en. Damaged sits under de, and
    // Secret.strings lies at the folder root, inside no .lproj.
    BundleStringsTest() {
        writeTable("en", "Localizable", {{"TAB_FIELD", "Field"}, {"ONLY_EN", "English only"}});
        writeTable("de", "Localizable", {{"TAB_FIELD", "Feld"}});
        writeTable("de-AT", "Localizable", {{"TAB_FIELD", "Feld (AT)"}});
        writeTable("en", "Hints", {{"HINT_NORTH", "north"}});
        // This is the quoted key = value text form, not an XML property list, so the table reads
        // as empty.
        std::ofstream(folder.path() / "de.lproj" / "Damaged.strings") << "\"a\" = \"b\";";
        std::ofstream(folder.path() / "Secret.strings")
            << "<plist><dict><key>K</key><string>outside</string></dict></plist>";
    }

    // Writes a dict of key and string pairs, in the map's sorted key order, as an XML property
    // list at <localization>.lproj/<table>.strings. Keys and texts are written unescaped, so they
    // must hold no XML markup.
    void writeTable(const std::string &localization, const std::string &table,
                    const std::map<std::string, std::string> &entries) {
        const auto lproj = folder.path() / (localization + ".lproj");
        std::filesystem::create_directories(lproj);
        std::ofstream file(lproj / (table + ".strings"));
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        for (const auto &[key, text] : entries) {
            file << "<key>" << key << "</key><string>" << text << "</string>";
        }
        file << "</dict></plist>\n";
    }

    TemporaryFolder folder;
};

TEST_F(BundleStringsTest, ALookupAnswersTheTextElseTheValueElseTheKey) {
    // Only LANGUAGE is set, to de_DE; the de-AT folder does not match it, so the plain "de"
    // localization is chosen.
    testsupport::ScopedEnvironment german{
        {"LANGUAGE", "de_DE"}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}};
    const Bundle bundle(folder.path());
    EXPECT_EQ(bundle.localization(), "de");
    // An empty table name reads Localizable, giving the same answer as the next line.
    EXPECT_EQ(bundle.localizedString("TAB_FIELD", "", ""), "Feld") << "default table";
    EXPECT_EQ(bundle.localizedString("TAB_FIELD", "", "Localizable"), "Feld");
    EXPECT_EQ(bundle.localizedString("ONLY_EN", "", ""), "ONLY_EN")
        << "one localization answers: no English text under German";
    EXPECT_EQ(bundle.localizedString("ABSENT", "fallback", ""), "fallback");
    EXPECT_EQ(bundle.localizedString("HINT_NORTH", "", "Hints"), "HINT_NORTH")
        << "German has no Hints table";
    EXPECT_EQ(bundle.localizedString("a", "", "Damaged"), "a") << "a damaged table is empty";
    // A table name with "../" is refused, so the root-level Secret.strings is never read.
    EXPECT_EQ(bundle.localizedString("K", "", "../Secret"), "K") << "no table outside";
}

TEST_F(BundleStringsTest, TheLocalizationIsTheBestMatchOfThePreferredLanguagesElseEnglish) {
    struct Case {
        std::vector<std::string> languages;
        const char *expected;
    };
    const std::vector<std::string> folders = {"en", "de", "de-AT"};
    // de-AT matches exactly; de-DE falls back to its language, de; fr-FR finds nothing and the
    // next language, de-CH, gives de; no match or an empty list gives en.
    const Case cases[] = {
        {{"de-AT"}, "de-AT"}, {{"de-DE"}, "de"}, {{"fr-FR", "de-CH"}, "de"},
        {{"fr-FR"}, "en"},    {{}, "en"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Bundle::bestLocalization(c.languages, folders), c.expected)
            << (c.languages.empty() ? "none" : c.languages[0]);
    }
    // When en is the only folder it is the answer even for German.
    EXPECT_EQ(Bundle::bestLocalization({"de-DE"}, {"en"}), "en");

    // With LANGUAGE cleared, LC_ALL names French; there is no fr folder, so the bundle falls back
    // to en and ONLY_EN then has its English text.
    testsupport::ScopedEnvironment french{
        {"LANGUAGE", nullptr}, {"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", nullptr}};
    const Bundle bundle(folder.path());
    EXPECT_EQ(bundle.localization(), "en");
    EXPECT_EQ(bundle.localizedString("ONLY_EN", "", ""), "English only");
}

TEST_F(BundleStringsTest, AnInstalledLookupAnswersEveryLookupAndReachesTheBundlesOwn) {
    // Stands for the shell's user translations: its own text for one key, the bundle's otherwise.
    class UserTexts : public platform::LocalizedStringLookup {
    public:
        // The bundle passes itself in, so the override answers TAB_FIELD itself and reaches the
        // bundle's own tables through bundleLocalizedString for every other key; HINT_NORTH
        // answers "north" that way.
        std::string localizedString(const Bundle &bundle, std::string_view key,
                                    std::string_view value, std::string_view table) const override {
            if (key == "TAB_FIELD") {
                return "my field";
            }
            return bundle.bundleLocalizedString(key, value, table);
        }
    };
    testsupport::ScopedEnvironment english{{"LANGUAGE", "en"}};
    const Bundle bundle(folder.path());
    // Static storage keeps the object alive for as long as the pointer handed to setStringLookup
    // may be used.
    static const UserTexts userTexts;
    Bundle::setStringLookup(&userTexts);
    EXPECT_EQ(bundle.localizedString("TAB_FIELD", "", ""), "my field");
    EXPECT_EQ(bundle.localizedString("HINT_NORTH", "", "Hints"), "north");
    // setStringLookup is called on the class, so the lookup applies to every Bundle; resetting it
    // to nullptr restores the bundle's own texts here and for later tests.
    Bundle::setStringLookup(nullptr);
    EXPECT_EQ(bundle.localizedString("TAB_FIELD", "", ""), "Field");
}

} // namespace
