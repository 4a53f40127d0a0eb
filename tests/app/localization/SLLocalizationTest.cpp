// The user translations over a small bundle: a main table "Strings" and the table "Root" of
// Settings.bundle, each in English and German, user files in a temporary documents folder.
#include "app/localization/SLLocalization.h"

#include "tests/app/localization/LocalizationFixture.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/SaveLock.h"
#include "platform/foundation/StringDictionaryFile.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Application.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using platform::Bundle;
using testing::ElementsAre;
using testing::Pair;

namespace {

using SLLocalizationTest = localizationtest::LocalizationFixture;
using localizationtest::InstalledLookup;
using localizationtest::sectionEntry;
using localizationtest::writeDictionary;
using localizationtest::writeInfo;

TEST_F(SLLocalizationTest, SectionsComeFromTheBundleSettingsInOrder) {
    writeInfo(bundleFolder, sectionEntry("Texts", "", "Strings") +
                                sectionEntry("Settings", "Settings.bundle", "Root") +
                                sectionEntry("Texts again", "", "Strings") +
                                // Names that would lead a user file or a table out of its folder.
                                sectionEntry("Escape", "../elsewhere", "Root") +
                                sectionEntry("Escape", "", "../Strings") +
                                sectionEntry("Absolute", "/etc", "Root"));
    const auto localization = load();
    EXPECT_THAT(localization->localizationSections(),
                ElementsAre("./Strings", "Settings.bundle/Root", "./Strings"));
    EXPECT_EQ(localization->localizationSectionTitleForSection("./Strings"), "Texts again");
    EXPECT_EQ(localization->localizationSectionTitleForSection("Settings.bundle/Root"), "Settings");
    EXPECT_EQ(localization->localizationSectionTitleForSection("./Other"), std::nullopt);
}

TEST_F(SLLocalizationTest, SectionNamesSplitIntoBundleKeyAndTable) {
    EXPECT_EQ(SLLocalization::sectionForBundlePath(".", "Strings"), "./Strings");
    EXPECT_EQ(SLLocalization::bundlePathForSection("Plug/In.bundle/Root"), "Plug/In.bundle");
    EXPECT_EQ(SLLocalization::tableNameForSection("Plug/In.bundle/Root"), "Root");
}

TEST_F(SLLocalizationTest, DefaultTableIsEnglishOverlaidWithTheCurrentLocalization) {
    const auto localization = load();
    const LocalizationTable *defaults = localization->localizationDefaultForSection("./Strings");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->at("beta"), "Beta auf Deutsch");
    EXPECT_EQ(defaults->at("englishOnly"), "Only in English");
    EXPECT_EQ(
        localization->localizationDefaultForSection("Settings.bundle/Root")->at("Localization"),
        "Lokalisierung");
    EXPECT_EQ(localization->localizationDefaultForSection("./Missing"), nullptr);
}

TEST_F(SLLocalizationTest, KeysWithoutColonComeFirstInCaseInsensitiveOrder) {
    const auto localization = load();
    EXPECT_THAT(localization->localizationKeysForSection("./Strings"),
                ElementsAre("alpha2", "beta", "englishOnly", "Gamma", "Alpha:x"));
}

TEST_F(SLLocalizationTest, UserFileIsNamedByLanguageBundleAndTable) {
    struct Case {
        const char *language; // LANGUAGE; null: no preferred language at all
        const char *section;
        const char *fileName;
    };
    const Case cases[] = {
        {nullptr, "./Strings", "user_en_Strings.plist"},
        {"fr", "./Strings", "user_fr_Strings.plist"},
        {"fr", "Settings.bundle/Root", "user_fr_Settings.bundle_Root.plist"},
        // Only the last component of a deeper bundle key.
        {"fr", "Plug/Ins/Extra.bundle/Root", "user_fr_Extra.bundle_Root.plist"},
        {"pt_BR", "./Strings", "user_pt-BR_Strings.plist"},
    };
    const auto localization = load();
    for (const Case &test : cases) {
        testsupport::ScopedEnvironment language{{"LANGUAGE", test.language}};
        EXPECT_EQ(localization->userLocalizationPathForSection(test.section),
                  documents / test.fileName)
            << (test.language ? test.language : "(none)") << " " << test.section;
    }
}

TEST(SLLocalizationFileLanguageTest, KeepsOnlyLettersDigitsDashAndUnderscore) {
    struct Case {
        std::vector<std::string> languages;
        const char *expected;
    };
    const Case cases[] = {
        {{}, "en"},     {{"de-DE", "fr"}, "de-DE"}, {{"../../etc/x"}, "etcx"},
        {{"/."}, "en"}, {{"sr_Latn"}, "sr_Latn"},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(SLLocalization::fileLanguage(test.languages), test.expected);
    }
}

TEST_F(SLLocalizationTest, LookupLaysUserTextsOverDefaultsOverTheBundlesOwn) {
    writeDictionary(documents / "user_de_Strings.plist", {{"beta", "Meine Beta"}});
    const auto localization = load();
    const Bundle settings(bundleFolder / "Settings.bundle");
    const Bundle outside(bundleFolder.parent_path() / "Settings.bundle");
    writeDictionary(outside.directory() / "de.lproj/Root.strings", {{"Localization", "Outside"}});
    InstalledLookup installed(*localization);

    struct Case {
        const Bundle &bundle;
        const char *key;
        const char *table;
        const char *expected;
    };
    const Case cases[] = {
        {*mainBundle, "beta", "Strings", "Meine Beta"},
        {*mainBundle, "Gamma", "Strings", "Gamma auf Deutsch"},
        {*mainBundle, "englishOnly", "Strings", "Only in English"},
        // Without a table name the user tables come first, then the default tables.
        {*mainBundle, "beta", "", "Meine Beta"},
        {*mainBundle, "Gamma", "", "Gamma auf Deutsch"},
        // A table without user or default table, and a key of none, reach the bundle's own.
        {*mainBundle, "beta", "Localizable", "Platform"},
        {*mainBundle, "missing", "Strings", "missing"},
        {settings, "Localization", "Root", "Lokalisierung"},
        // The same folder name outside the main bundle has no tables here.
        {outside, "Localization", "Root", "Outside"},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(test.bundle.localizedString(test.key, "", test.table), test.expected)
            << test.bundle.directory() << " " << test.key << " " << test.table;
    }
}

TEST_F(SLLocalizationTest, StoreAndRemoveTakeEffectAtTheNextLookup) {
    const auto localization = load();
    EXPECT_EQ(localization->userLocalizationForSection("./Strings"), std::nullopt);

    LocalizationTable mine{{"beta", "Meine Beta"}};
    localization->setUserLocalization(mine, "./Strings");
    // The stored table is a copy: the caller's later changes are not seen.
    mine["beta"] = "changed unseen";
    {
        InstalledLookup installed(*localization);
        EXPECT_EQ(mainBundle->localizedString("beta", "", "Strings"), "Meine Beta");
    }
    EXPECT_THAT(*localization->userLocalizationForSection("./Strings"),
                ElementsAre(Pair("beta", "Meine Beta")));
    const platform::PropertyListReading written =
        platform::readPropertyListDictionary(documents / "user_de_Strings.plist");
    ASSERT_EQ(written.outcome, platform::PropertyListReading::Outcome::read);
    EXPECT_THAT(platform::propertyListStringEntries(written.root.get()),
                ElementsAre(Pair("beta", "Meine Beta")));

    localization->removeUserLocalizationForSection("./Strings");
    EXPECT_EQ(localization->localizedString(*mainBundle, "beta", "", "Strings"),
              "Beta auf Deutsch");
    EXPECT_FALSE(std::filesystem::exists(documents / "user_de_Strings.plist"));
    EXPECT_EQ(localization->userLocalizationForSection("./Strings"), std::nullopt);

    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].name, SLLocalization::didChangeNotification);
    EXPECT_THAT(posted[0].userInfo, ElementsAre(Pair("beta", "Meine Beta")));
    EXPECT_EQ(posted[1].name, platform::ui::Application::didReceiveMemoryWarningNotification);
    EXPECT_EQ(posted[1].object, SLLocalization::applicationObject);
    EXPECT_EQ(posted[2].name, SLLocalization::didChangeNotification);
    EXPECT_TRUE(posted[2].userInfo.empty());
    EXPECT_EQ(posted[3].name, platform::ui::Application::didReceiveMemoryWarningNotification);
}

// Two processes (two windows of the program) read the same user file; each changes keys of its
// own and stores its table, the second after the first.
TEST_F(SLLocalizationTest, AStoreKeepsWhatAnotherProcessStoredMeanwhile) {
    writeDictionary(documents / "user_de_Strings.plist",
                    {{"Gamma", "Mein Gamma"}, {"alpha2", "Mein Alpha"}});
    const auto first = load();
    const auto second = load();
    ASSERT_TRUE(first->setUserLocalization(
        {{"Gamma", "Mein Gamma"}, {"alpha2", "Mein Alpha"}, {"beta", "Eins"}}, "./Strings"));
    ASSERT_TRUE(second->setUserLocalization({{"alpha2", "Zwei"}}, "./Strings"));

    const auto expected = ElementsAre(Pair("alpha2", "Zwei"), Pair("beta", "Eins"));
    EXPECT_THAT(
        platform::readStringDictionaryFile(documents / "user_de_Strings.plist", 1 << 20).texts,
        expected);
    // The second's lookups and its next editor start from what the file holds.
    EXPECT_THAT(*second->userLocalizationForSection("./Strings"), expected);
    EXPECT_EQ(second->localizedString(*mainBundle, "beta", "", "Strings"), "Eins");
    EXPECT_THAT(posted.at(2).userInfo, expected);
}

// Another process holds the user file's save lock (a user's `flock FILE.lock sleep 300`): the
// store is no failure and its texts are in use at once, but the file waits. The store is tried
// again on the main loop until the lock is free, said once, and then merged with what the lock's
// holder saved meanwhile. A program that ends while the lock is still held says the texts are
// lost.
TEST_F(SLLocalizationTest, AStoreWhoseLockIsHeldElsewhereLandsOnceItIsFree) {
    const std::filesystem::path file = documents / "user_de_Strings.plist";
    const std::filesystem::path lockFile = file.string() + ".lock";
    std::filesystem::create_directories(documents);
    // A lock on a descriptor of its own, as another process's.
    const auto holdLock = [&] {
        const int held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(flock(held, LOCK_EX), 0);
        return held;
    };
    const auto localization = load();
    std::vector<std::pair<double, std::function<void()>>> retries;
    localization->setSaveScheduler([&](double delay, std::function<void()> retry) {
        retries.emplace_back(delay, std::move(retry));
        return true;
    });
    const auto runRetry = [&] {
        ASSERT_EQ(retries.size(), 1u);
        EXPECT_EQ(retries[0].first, platform::SaveLock::retryDelay);
        const std::function<void()> retry = std::move(retries[0].second);
        retries.clear();
        retry();
    };
    std::vector<std::string> lines;
    platform::setLogObserver(
        [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });

    int held = holdLock();
    {
        const testsupport::Watchdog watchdog(std::chrono::seconds(60), "a store under a held lock");
        EXPECT_TRUE(localization->setUserLocalization({{"beta", "Eins"}}, "./Strings"));
        runRetry();
        runRetry();
    }
    EXPECT_EQ(localization->localizedString(*mainBundle, "beta", "", "Strings"), "Eins");
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("not saved yet: another process holds its lock " + lockFile.string()),
              std::string::npos)
        << lines[0];

    // The holder saves a text of its own, then lets go.
    writeDictionary(file, {{"Gamma", "Sein Gamma"}});
    close(held);
    runRetry();
    EXPECT_TRUE(retries.empty());
    EXPECT_THAT(platform::readStringDictionaryFile(file, 1 << 20).texts,
                ElementsAre(Pair("Gamma", "Sein Gamma"), Pair("beta", "Eins")));
    EXPECT_EQ(localization->localizedString(*mainBundle, "Gamma", "", "Strings"), "Sein Gamma");
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_NE(lines[1].find("saved again"), std::string::npos) << lines[1];

    held = holdLock();
    EXPECT_TRUE(localization->setUserLocalization({{"beta", "Zwei"}}, "./Strings"));
    localization->saveBeforeEnd();
    close(held);
    platform::setLogObserver({});
    ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
    EXPECT_NE(lines[3].find("not saved before the program ended: another process holds its lock"),
              std::string::npos)
        << lines[3];
    EXPECT_THAT(platform::readStringDictionaryFile(file, 1 << 20).texts,
                testing::Contains(Pair("beta", "Eins")));
}

TEST_F(SLLocalizationTest, OnlyUserFilesOfTheLanguageAtLoadAreRead) {
    {
        testsupport::ScopedEnvironment french{{"LANGUAGE", "fr"}};
        load()->setUserLocalization({{"beta", "Ma bêta"}}, "./Strings");
    }
    EXPECT_EQ(load()->userLocalizationForSection("./Strings"), std::nullopt);
    testsupport::ScopedEnvironment french{{"LANGUAGE", "fr"}};
    EXPECT_THAT(*load()->userLocalizationForSection("./Strings"),
                ElementsAre(Pair("beta", "Ma bêta")));
}

TEST_F(SLLocalizationTest, DamagedUserFileLeavesTheSectionWithoutUserTable) {
    using namespace std::string_literals;
    const std::string damages[] = {
        "<plist><dict><key>",
        // The library's parser keeps the NUL, and its text getter aborts on it.
        "<plist><dict><key>beta</key><string>Ma\0beta</string></dict></plist>"s,
        // Well formed, but larger than a person's translations can be.
        "<plist><dict><key>beta</key><string>" + std::string(8 << 20, 'x') +
            "</string></dict></plist>",
    };
    std::filesystem::create_directories(documents);
    for (const std::string &damage : damages) {
        std::ofstream(documents / "user_de_Strings.plist", std::ios::binary) << damage;
        std::vector<std::string> lines;
        platform::setLogObserver(
            [&](platform::LogLevel, const std::string &line) { lines.push_back(line); });
        EXPECT_EQ(load()->userLocalizationForSection("./Strings"), std::nullopt);
        platform::setLogObserver({});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("user_de_Strings.plist not read"), std::string::npos) << lines[0];
    }
}

TEST_F(SLLocalizationTest, WithoutSectionsEveryLookupReachesTheBundlesOwn) {
    writeInfo(bundleFolder, "");
    const auto localization = load();
    EXPECT_TRUE(localization->localizationSections().empty());
    EXPECT_EQ(localization->localizedString(*mainBundle, "beta", "", ""), "Platform");
    // The bundle's own lookup knows no English fallback.
    EXPECT_EQ(localization->localizedString(*mainBundle, "englishOnly", "", "Strings"),
              "englishOnly");

    const SLLocalization withoutBundle(nullptr, documents, center);
    EXPECT_EQ(withoutBundle.localizedString(*mainBundle, "missing", "fallback", ""), "fallback");
}

// The sensor queues look texts up while the editor stores and removes tables on the main thread.
TEST_F(SLLocalizationTest, LookupsOnAnotherThreadMeetStoresAndRemovals) {
    const auto localization = load();
    InstalledLookup installed(*localization);
    std::atomic<bool> running{true};
    std::set<std::string> seen;
    std::thread sensorQueue([&] {
        while (running.load()) {
            seen.insert(mainBundle->localizedString("beta", "", ""));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 100; ++round) {
        LocalizationTable mine{{"beta", "Meine Beta " + std::to_string(round % 2)}};
        localization->setUserLocalization(mine, "./Strings");
        mine["beta"] = "never stored";
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        localization->removeUserLocalizationForSection("./Strings");
    }
    running = false;
    sensorQueue.join();
    for (const std::string &text : seen) {
        EXPECT_THAT(text, testing::AnyOf("Beta auf Deutsch", "Meine Beta 0", "Meine Beta 1"));
    }
}

} // namespace
