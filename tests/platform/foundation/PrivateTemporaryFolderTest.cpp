/*
 * Checks where PrivateTemporaryFolder::make puts an application's folder. It takes a folder named
 * after the application inside a private runtime folder, and reuses it on later calls. When the
 * runtime side is absent or fails a check, it makes a fresh "instrument-XXXXXX" folder under the
 * shared temporary folder. Every folder it returns must pass isPrivate. The fixture builds a
 * private runtime folder and an open shared folder inside a test TemporaryFolder; the cases then
 * damage the runtime side in separate folders of their own.
 */
#include "platform/foundation/PrivateTemporaryFolder.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using platform::PrivateTemporaryFolder;

namespace {

// Whether the folder is a real folder of this user with mode 0700.
::testing::AssertionResult isPrivate(const std::filesystem::path &folder) {
    // lstat rather than stat, so a symbolic link is judged as itself and fails S_ISDIR instead of
    // passing through its target.
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0) {
        return ::testing::AssertionFailure() << folder << " missing";
    }
    // The 07777 mask keeps the setuid, setgid and sticky bits as well, so 0755 and 01700 both
    // fail; the mode is printed in octal.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 07777) != 0700) {
        return ::testing::AssertionFailure()
               << folder << " mode " << std::oct << (status.st_mode & 07777);
    }
    return ::testing::AssertionSuccess();
}

class PrivateTemporaryFolderTest : public ::testing::Test {
protected:
    // The runtime folder is 0700 as a private one must be, while the shared one is 0777 so that
    // any user could write into it.
    PrivateTemporaryFolderTest() {
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(shared);
        std::filesystem::permissions(shared, std::filesystem::perms::all);
    }

    // A folder made under the shared temporary folder, by mkdtemp's pattern.
    static bool isUnder(const std::filesystem::path &folder, const std::filesystem::path &parent) {
        // A direct child of parent, named "instrument-" plus six characters: the length of
        // "instrument-XXXXXX", 17, with only the prefix checked, not the characters that replace
        // the Xs.
        return folder.parent_path() == parent &&
               folder.filename().string().starts_with("instrument-") &&
               folder.filename().string().size() == std::string("instrument-XXXXXX").size();
    }

    // Declared before runtime and shared, so its path is ready when their initializers run.
    testsupport::TemporaryFolder folder;
    std::filesystem::path runtime = folder.path() / "runtime";
    std::filesystem::path shared = folder.path() / "tmp";
};

TEST_F(PrivateTemporaryFolderTest, TheRuntimeFolderHoldsTheApplicationsFolder) {
    const auto made = PrivateTemporaryFolder::make(runtime, shared, "instrument");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made.value(), runtime / "instrument");
    EXPECT_TRUE(isPrivate(made.value()));

    // The second call finds the private folder the first one made and returns the same path rather
    // than a new one.
    const auto again = PrivateTemporaryFolder::make(runtime, shared, "instrument");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(), made.value()) << "an existing private folder is used again";
}

TEST_F(PrivateTemporaryFolderTest, WithoutAUsableRuntimeFolderANewFolderIsMadeInTheSharedOne) {
    // With std::nullopt for the runtime folder, only the shared folder is left to use.
    const auto withoutRuntime = PrivateTemporaryFolder::make(std::nullopt, shared, "instrument");
    ASSERT_TRUE(withoutRuntime) << withoutRuntime.error();
    EXPECT_TRUE(isUnder(withoutRuntime.value(), shared)) << withoutRuntime.value();
    EXPECT_TRUE(isPrivate(withoutRuntime.value()));

    // Each of these must not be used: another user could read or replace the files.
    struct Case {
        const char *name;
        void (*prepare)(const std::filesystem::path &runtime, const std::filesystem::path &shared);
    };
    const Case cases[] = {
        {"runtime folder open to others",
         [](const auto &runtime, const auto &) {
             std::filesystem::permissions(runtime, std::filesystem::perms::all);
         }},
        {"application folder open to others",
         [](const auto &runtime, const auto &) {
             std::filesystem::create_directory(runtime / "instrument");
             std::filesystem::permissions(runtime / "instrument", std::filesystem::perms::all);
         }},
        {"application folder is a link",
         [](const auto &runtime, const auto &shared) {
             std::filesystem::create_directory(shared / "planted");
             std::filesystem::permissions(shared / "planted", std::filesystem::perms::owner_all);
             // The link's target is itself private and owned by this user, so only a check on the
             // link itself rejects it.
             std::filesystem::create_directory_symlink(shared / "planted", runtime / "instrument");
         }},
        {"application folder is a file",
         [](const auto &runtime, const auto &) { std::ofstream(runtime / "instrument") << "x"; }},
        {"runtime folder missing",
         [](const auto &runtime, const auto &) { std::filesystem::remove_all(runtime); }},
    };
    for (const Case &c : cases) {
        // Each case gets new runtime and shared folders so that one case's damage does not carry
        // into the next. The shared folder keeps the mode create_directory gave it.
        testsupport::TemporaryFolder caseFolder;
        const auto caseRuntime = caseFolder.path() / "runtime";
        const auto caseShared = caseFolder.path() / "tmp";
        std::filesystem::create_directory(caseRuntime);
        std::filesystem::permissions(caseRuntime, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(caseShared);
        c.prepare(caseRuntime, caseShared);
        const auto made = PrivateTemporaryFolder::make(caseRuntime, caseShared, "instrument");
        ASSERT_TRUE(made) << c.name << ": " << made.error();
        EXPECT_TRUE(isUnder(made.value(), caseShared)) << c.name << ": " << made.value();
        EXPECT_TRUE(isPrivate(made.value())) << c.name;
    }
}

TEST_F(PrivateTemporaryFolderTest, NoFolderAtAllIsAFailure) {
    // Neither a runtime folder nor an existing shared folder leaves nowhere to make one, so the
    // outcome is false.
    EXPECT_FALSE(
        PrivateTemporaryFolder::make(std::nullopt, folder.path() / "missing", "instrument"));
}

} // namespace
