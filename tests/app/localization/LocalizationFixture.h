// A small bundle for the user-translation tests: a main table "Strings" and the table "Root" of
// Settings.bundle, each in English and German, user files in a temporary documents folder, and
// the notifications posted meanwhile.
#pragma once

#include "app/localization/SLLocalization.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/ui/Application.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace localizationtest {

using platform::Bundle;

// Creates the parent folders first, because the .lproj and Settings.bundle folders do not exist
// yet in a fresh temporary folder. The stream is a temporary, so the file is flushed and closed at
// the end of the statement.
inline void writeDictionary(const std::filesystem::path &file, const LocalizationTable &texts) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << platform::stringDictionaryXml(texts);
}

// Overwrites any Info.plist already in the folder, which tests use to replace the fixture's
// sections. The given entries are spliced verbatim into the UserLocalizedBundles array, and an
// empty string gives a bundle without sections.
inline void writeInfo(const std::filesystem::path &folder, const std::string &sections) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>magnetometer</string>"
           "<key>UserLocalizedBundles</key><array>"
        << sections << "</array></dict></plist>\n";
}

// Concatenates the strings without escaping, so titles, paths and table names must not hold XML
// markup characters.
inline std::string sectionEntry(const std::string &title, const std::string &bundlePath,
                                const std::string &table) {
    return "<dict><key>title</key><string>" + title + "</string><key>bundlePath</key><string>" +
           bundlePath + "</string><key>tableName</key><string>" + table + "</string></dict>";
}

// Keeps each posted notification by value, so a test can check names, order and user info after
// the posts.
struct Posted {
    std::string name;
    std::string object;
    std::map<std::string, std::string> userInfo;
};

// Installs a lookup for the scope of a test.
class InstalledLookup {
public:
    // Only the lookup's address is handed to Bundle, so the lookup must outlive this object. The
    // destructor clears it, so later lookups fall back to the bundle's own.
    explicit InstalledLookup(const platform::LocalizedStringLookup &lookup) {
        Bundle::setStringLookup(&lookup);
    }
    ~InstalledLookup() { Bundle::setStringLookup(nullptr); }
};

class LocalizationFixture : public ::testing::Test {
protected:
    // The German Strings table lacks alpha2, Alpha:x and englishOnly, so those keep their English
    // texts. de.lproj/Localizable.strings belongs to no section, so it is reached only through the
    // bundle's own lookup.
    LocalizationFixture() {
        writeInfo(bundleFolder, sectionEntry("Texts", "", "Strings") +
                                    sectionEntry("Settings", "Settings.bundle", "Root"));
        writeDictionary(bundleFolder / "en.lproj/Strings.strings",
                        {{"beta", "Beta"},
                         {"Alpha:x", "Alpha x"},
                         {"alpha2", "Alpha 2"},
                         {"Gamma", "Gamma"},
                         {"englishOnly", "Only in English"}});
        writeDictionary(bundleFolder / "de.lproj/Strings.strings",
                        {{"beta", "Beta auf Deutsch"}, {"Gamma", "Gamma auf Deutsch"}});
        writeDictionary(bundleFolder / "de.lproj/Localizable.strings", {{"beta", "Platform"}});
        writeInfo(bundleFolder / "Settings.bundle", "");
        writeDictionary(bundleFolder / "Settings.bundle/en.lproj/Root.strings",
                        {{"Localization", "Localization"}});
        writeDictionary(bundleFolder / "Settings.bundle/de.lproj/Root.strings",
                        {{"Localization", "Lokalisierung"}});
        // Registered before any SLLocalization exists, so posted catches every change and memory
        // warning from the first store on.
        for (const char *name : {SLLocalization::didChangeNotification,
                                 platform::ui::Application::didReceiveMemoryWarningNotification}) {
            center.addObserver(name, [this](const platform::Notification &notification) {
                posted.push_back({notification.name, notification.object, notification.userInfo});
            });
        }
    }

    // Reads Info.plist and the documents folder as they are at the call, so files a test writes
    // beforehand are seen. Each call replaces mainBundle with a new Bundle.
    std::unique_ptr<SLLocalization> load() {
        mainBundle = std::make_unique<Bundle>(bundleFolder);
        return std::make_unique<SLLocalization>(mainBundle.get(), documents, center);
    }

    testsupport::TemporaryFolder folder;
    // Sets the preferred language to German and clears the other locale variables, so the tests
    // behave the same whatever locale they run in.
    testsupport::ScopedEnvironment environment{
        {"LANGUAGE", "de"}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}};
    // Must be declared after folder, because members are initialised in declaration order and this
    // uses folder's path.
    std::filesystem::path bundleFolder = folder.path() / "bundle";
    std::filesystem::path documents = folder.path() / "Documents";
    platform::NotificationCenterImpl center;
    std::vector<Posted> posted;
    std::unique_ptr<Bundle> mainBundle;
};

} // namespace localizationtest
