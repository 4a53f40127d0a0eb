// Archives read back by the real unzip and zipinfo, as the maker's mail program would meet them.
#include "platform/archive/ZipArchive.h"

#include "tests/support/CommandOutput.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>

using platform::writeZipArchive;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

std::string output(const std::string &command) {
    return testsupport::commandOutput(command);
}

std::string quoted(const std::filesystem::path &path) {
    return testsupport::shellQuoted(path.string());
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // Writes a file with the mode and the modification time 2026-03-14 15:09:26 in Kolkata
    // (UTC+05:30, no daylight saving), an even second as ZIP dates have.
    std::filesystem::path userFile(const std::string &name, const std::string &contents,
                                   mode_t mode) {
        const std::filesystem::path file = folder.path() / "Documents" / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        ::chmod(file.c_str(), mode);
        const timespec times[2] = {{1773481166, 0}, {1773481166, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        return file;
    }

    vorlund::testSupport::ScopedTimeZone timeZone{"Asia/Kolkata"};
    testsupport::TemporaryFolder folder;
    std::filesystem::path archive =
        folder.path() / "cache" / "instrument" / "2026-03-14 15:10:02 UserLocalization.zip";
};

TEST_F(ZipArchiveTest, EntriesHoldTheFilesBytesNamesDatesAndPermissions) {
    std::string binary = "<plist>\n";
    for (int index = 0; index < 3000; ++index) {
        binary += static_cast<char>(index * 7);
    }
    const std::filesystem::path shared = userFile("user_de_T.plist", binary, 0644);
    const std::filesystem::path own = userFile("user_de_Settings.bundle_Root.plist", "mine", 0600);
    ASSERT_TRUE(writeZipArchive(archive,
                                {shared, folder.path() / "Documents" / "user_de_Gone.plist", own}));

    EXPECT_EQ(output("unzip -Z1 " + quoted(archive)),
              "user_de_T.plist\nuser_de_Settings.bundle_Root.plist\n");
    EXPECT_THAT(output("unzip -l " + quoted(archive)), HasSubstr("2 files"));
    EXPECT_EQ(output("unzip -p " + quoted(archive) + " user_de_T.plist"), binary);
    EXPECT_EQ(output("unzip -p " + quoted(archive) + " user_de_Settings.bundle_Root.plist"),
              "mine");
    // Made on Unix, deflated at the normal level, the modification time in local time.
    const std::string listing = output("zipinfo -T " + quoted(archive));
    EXPECT_THAT(listing, HasSubstr("-rw-r--r--  2.0 unx     3008 b"));
    EXPECT_THAT(listing, MatchesRegex("(.|\n)*-rw-r--r-- .* defN 20260314\\.150926 "
                                      "user_de_T\\.plist\n(.|\n)*"));
    EXPECT_THAT(listing, MatchesRegex("(.|\n)*-rw------- .* defN 20260314\\.150926 "
                                      "user_de_Settings\\.bundle_Root\\.plist\n(.|\n)*"));
    EXPECT_THAT(output("unzip -t " + quoted(archive)), HasSubstr("No errors detected"));
}

TEST_F(ZipArchiveTest, WithoutFilesTheArchiveHasNoEntries) {
    ASSERT_TRUE(writeZipArchive(archive, {folder.path() / "missing.plist"}));
    EXPECT_THAT(output("unzip -l " + quoted(archive)), HasSubstr("zipfile is empty"));
    EXPECT_EQ(std::filesystem::file_size(archive), 22u); // the end record alone
}

TEST_F(ZipArchiveTest, ASecondArchiveOfTheSameNameReplacesTheFirst) {
    ASSERT_TRUE(writeZipArchive(archive, {userFile("first.plist", "1", 0644)}));
    ASSERT_TRUE(writeZipArchive(archive, {userFile("second.plist", "2", 0644)}));
    EXPECT_EQ(output("unzip -Z1 " + quoted(archive)), "second.plist\n");
}

TEST_F(ZipArchiveTest, AFailureLeavesTheFormerArchiveAndNoPartialFile) {
    ASSERT_TRUE(writeZipArchive(archive, {userFile("first.plist", "1", 0644)}));
    // A folder where a user file should be cannot be read as one.
    std::filesystem::create_directories(folder.path() / "Documents" / "folder.plist");
    const platform::Outcome<void> failed =
        writeZipArchive(archive, {userFile("second.plist", "2", 0644),
                                  folder.path() / "Documents" / "folder.plist"});
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), HasSubstr("folder.plist"));
    EXPECT_EQ(output("unzip -Z1 " + quoted(archive)), "first.plist\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(archive.parent_path()),
                            std::filesystem::directory_iterator()),
              1);

    // A file where the archive's folder should be.
    std::ofstream(folder.path() / "blocked") << "x";
    EXPECT_FALSE(writeZipArchive(folder.path() / "blocked" / "a.zip", {}));
}

// A disk that cannot hold the archive fails it naming the archive and the cause, and leaves the
// former archive as it was, without the part written of the new one.
TEST_F(ZipArchiveTest, AFullDiskFailsTheArchiveWithItsCause) {
    ASSERT_TRUE(writeZipArchive(archive, {userFile("first.plist", "1", 0644)}));
    // Bytes that deflate does not make smaller than the disk's room.
    std::minstd_rand random(7);
    std::string noise;
    for (int index = 0; index < 20000; ++index) {
        noise += static_cast<char>(random() % 256);
    }
    const std::filesystem::path large = userFile("large.plist", noise, 0644);
    platform::Outcome<void> failed;
    {
        const testsupport::ScopedFileSizeLimit full(4096);
        failed = writeZipArchive(archive, {large});
    }
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), HasSubstr(archive.string()));
    EXPECT_THAT(failed.error(), HasSubstr(": File too large"));
    EXPECT_EQ(output("unzip -Z1 " + quoted(archive)), "first.plist\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(archive.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
