// The mail of the user's translations and their removal, over the small bundle of
// LocalizationFixture; archives are read back with the real unzip.
#include "app/localization/LocalizationMail.h"

#include "tests/app/localization/LocalizationFixture.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedTimeZone.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

using testing::HasSubstr;

namespace {

// Uses the system unzip, so the real zip format is checked. The path is shell-quoted because
// archive names contain spaces.
std::string listing(const std::filesystem::path &archive) {
    return testsupport::commandOutput("unzip -Z1 " + testsupport::shellQuoted(archive.string()));
}

// Reads the whole file as raw bytes, to compare with the attachment's bytes.
std::vector<std::uint8_t> bytesOf(const std::filesystem::path &file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

class LocalizationMailTest : public localizationtest::LocalizationFixture {
protected:
    // Keeps only the name of a cold-start request; its object and user info are stored empty.
    LocalizationMailTest() {
        center.addObserver(SLLocalization::enableColdStartNotification,
                           [this](const platform::Notification &notification) {
                               posted.push_back({notification.name, {}, {}});
                           });
    }

    // Builds a new mail over the current mainBundle, so load() must have been called first.
    // Archives are written under cache.
    LocalizationMail mail(SLLocalization &localization) {
        return LocalizationMail(localization, mainBundle.get(), center, cache);
    }

    // Fixes the zone, because the archive name is built from now in local time and must not depend
    // on the machine.
    vorlund::testSupport::ScopedTimeZone timeZone{"Asia/Kolkata"};
    std::filesystem::path cache = folder.path() / "cache" / "magnetometer";
    // 2026-12-13 06:15:30 in Kolkata.
    std::time_t now = 1797122730;
};

// The subject takes only the first preferred language. The body holds the subject lower-cased,
// with CRLF line ends.
TEST(LocalizationMailTextTest, SubjectNamesApplicationAndLanguageAndTheBodyRepeatsIt) {
    const std::string subject = LocalizationMail::subject("Foo", {"de", "en"});
    EXPECT_EQ(subject, "Localization for Foo (de)");
    EXPECT_THAT(LocalizationMail::body(subject),
                HasSubstr("\r\n\r\nattached is the localization for foo (de).\r\n\r\n"));
    // No preferred language: English, as for the user files' names.
    EXPECT_EQ(LocalizationMail::subject("Foo", {}), "Localization for Foo (en)");
}

TEST_F(LocalizationMailTest, ArchiveHoldsTheUserFilesOfTheCurrentLanguage) {
    // Replaces the fixture's Info.plist with one naming the application and the recipient, and
    // listing two sections.
    std::ofstream(bundleFolder / "Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>M_APPLICATION_NAME</key><string>Foo</string>"
           "<key>M_SUPPORT_MAIL</key><string>support@example.org</string>"
           "<key>UserLocalizedBundles</key><array>"
        << localizationtest::sectionEntry("T", "", "T")
        << localizationtest::sectionEntry("Root", "Settings.bundle", "Root")
        << "</array></dict></plist>";
    // One German and one French user file: since the language is de, only the German one belongs
    // in the archive.
    localizationtest::writeDictionary(documents / "user_de_T.plist", {{"a", "b"}});
    localizationtest::writeDictionary(documents / "user_fr_Settings.bundle_Root.plist",
                                      {{"a", "c"}});
    const auto localization = load();

    // The name is the local date and time of now followed by UserLocalization.zip. The attachment
    // must hold exactly the bytes of the file left in cache.
    const std::optional<platform::MailMessage> message = mail(*localization).prepare(now);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->recipients, std::vector<std::string>{"support@example.org"});
    EXPECT_EQ(message->subject, "Localization for Foo (de)");
    EXPECT_FALSE(message->bodyIsHtml);
    ASSERT_TRUE(message->attachment);
    EXPECT_EQ(message->attachment->fileName, "2026-12-13 06:15:30 UserLocalization.zip");
    const std::filesystem::path archive = cache / message->attachment->fileName;
    EXPECT_EQ(message->attachment->bytes, bytesOf(archive));
    EXPECT_EQ(listing(archive), "user_de_T.plist\n");

    // A second send in the same second writes the same archive anew.
    localizationtest::writeDictionary(documents / "user_de_Settings.bundle_Root.plist",
                                      {{"a", "d"}});
    // The same second gives the same name, so the archive is overwritten. Its entries follow the
    // order of the sections, T before Root.
    ASSERT_TRUE(mail(*localization).prepare(now));
    EXPECT_EQ(listing(archive), "user_de_T.plist\nuser_de_Settings.bundle_Root.plist\n");
}

TEST_F(LocalizationMailTest, WithoutSectionsTheArchiveIsEmptyAndDeletingOnlyAsksForAColdStart) {
    // Neither sections nor a recipient key are left in the Info.plist.
    localizationtest::writeInfo(bundleFolder, "");
    const auto localization = load();
    const std::optional<platform::MailMessage> message = mail(*localization).prepare(now);
    ASSERT_TRUE(message && message->attachment);
    // A zip end record without a comment is 22 bytes, so this is an archive with no entries.
    EXPECT_EQ(message->attachment->bytes.size(), 22u); // the end record alone
    EXPECT_TRUE(message->recipients.empty());

    // With no sections there is nothing to remove, so no change or memory warning is posted before
    // the cold-start request.
    mail(*localization).deleteAll();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, SLLocalization::enableColdStartNotification);
}

TEST_F(LocalizationMailTest, DeleteAllRemovesEverySectionsUserFileThenAsksForAColdStart) {
    const auto localization = load();
    // Each store posts a change and a memory warning. Clearing posted afterwards leaves only what
    // deleteAll posts.
    localization->setUserLocalization({{"beta", "x"}}, "./Strings");
    localization->setUserLocalization({{"Localization", "y"}}, "Settings.bundle/Root");
    posted.clear();
    mail(*localization).deleteAll();
    EXPECT_FALSE(std::filesystem::exists(documents / "user_de_Strings.plist"));
    EXPECT_FALSE(std::filesystem::exists(documents / "user_de_Settings.bundle_Root.plist"));
    EXPECT_EQ(localization->userLocalizationForSection("./Strings"), std::nullopt);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().name, SLLocalization::enableColdStartNotification);
    EXPECT_EQ(posted.size(), 5u); // a change and a memory warning per section, then the request
}

// Nothing opens for the user then, who learns why (the archive and the cause) in the log and on
// standard error, wherever that goes: a full disk, a file where the folder should be.
TEST_F(LocalizationMailTest, NothingIsHandedOffWhenTheArchiveCannotBeWritten) {
    const auto localization = load();
    // A 20000-character text makes the archive far larger than the 64-byte limit below.
    localization->setUserLocalization({{"beta", std::string(20000, 'x')}}, "./Strings");
    const std::string archive = (cache / LocalizationMail::archiveName(now)).string();
    {
        const testsupport::LogRecorder log;
        {
            // While this is in scope, writing the archive is expected to fail with the system's
            // message for a file over the size limit.
            const testsupport::ScopedFileSizeLimit full(64);
            EXPECT_EQ(mail(*localization).prepare(now), std::nullopt);
        }
        const auto said =
            log.linesStartingWith("localization archive " + archive + " not written: ");
        // On failure, prints every logged line to show what was said instead.
        ASSERT_EQ(said.size(), 1u) << testing::PrintToString(log.lines());
        EXPECT_THAT(said[0], HasSubstr("File too large"));
    }
    // Puts a plain file where the cache folder should be, so the archive's folder cannot be made.
    // This is a second cause that must give the same single log line.
    std::filesystem::remove_all(cache);
    std::ofstream(cache) << "a file where the folder should be";
    const testsupport::LogRecorder log;
    EXPECT_EQ(mail(*localization).prepare(now), std::nullopt);
    EXPECT_EQ(log.linesStartingWith("localization archive " + archive + " not written: ").size(),
              1u);
}

} // namespace
