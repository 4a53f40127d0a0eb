// The programs in a home folder the user cannot write: the folders of their settings and usage
// records cannot be made there, and each failure says the cause that stopped it, "Permission
// denied". It said "No such file or directory", the cause of a look at the folder after mkdir
// had failed, or of the file then opened in a folder that was not there.
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TextOccurrences.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HomeRun {
    const char *what;
    std::vector<std::string> command;
    // A piece of each line it says, "H" standing for the home folder.
    std::vector<const char *> lines;
};

TEST(ProgramUnwritableHomeTest, AFolderThatCannotBeMadeIsSaidWithTheCauseThatHappened) {
    // Root writes into any folder: the runs go without that power where the test has it.
    std::vector<std::string> asUser;
    if (geteuid() == 0) {
        const std::string setpriv = testsupport::findOnPath("setpriv");
        if (setpriv.empty()) {
            GTEST_SKIP() << "running as root, and no setpriv to run the programs as a user";
        }
        asUser = {setpriv, "--bounding-set", "-dac_override"};
    }
    const testsupport::TemporaryFolder folder;
    const fs::path home = folder.path() / "home";
    fs::create_directories(home);
    fs::create_directories(folder.path() / "out");
    ASSERT_EQ(chmod(home.c_str(), 0555), 0);
    const HomeRun runs[] = {
        {"instrument",
         {INSTRUMENT_PROGRAM, "--headless", "--bundle",
          std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source", "simulated", "--seconds",
          "0.5", "--output", (folder.path() / "out/picture.png").string()},
         {"usage records not written to H/.local/state/org.example.zelvora/analytics.jsonl: "
          "cannot create the folder H/.local: Permission denied",
          "user defaults H/.config/org.example.zelvora/UserDefaults.plist not saved: cannot "
          "create the folder H/.config: Permission denied"}},
        // A setting given on the command line is saved.
        {"sensor-monitor",
         {SENSOR_MONITOR_PROGRAM, "--source", "simulated", "--count", "1", "--orientation", "1"},
         {"user defaults H/.config/sensor-monitor/UserDefaults.plist not saved: cannot create the "
          "folder H/.config: Permission denied"}},
    };
    for (const HomeRun &run : runs) {
        SCOPED_TRACE(run.what);
        std::vector<std::string> command = asUser;
        const std::vector<std::string> inHome =
            testsupport::inEnvironment({{"HOME", home.string()},
                                        {"XDG_CONFIG_HOME", std::nullopt},
                                        {"XDG_STATE_HOME", std::nullopt},
                                        {"XDG_DATA_HOME", std::nullopt},
                                        {"XDG_CACHE_HOME", std::nullopt},
                                        {"DISPLAY", std::nullopt},
                                        {"WAYLAND_DISPLAY", std::nullopt}},
                                       run.command);
        command.insert(command.end(), inHome.begin(), inHome.end());
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(command);
        EXPECT_EQ(end.status, 0) << end.errors;
        for (const char *piece : run.lines) {
            std::string line = piece;
            for (std::size_t at = line.find("H/"); at != std::string::npos;
                 at = line.find("H/", at + home.string().size())) {
                line.replace(at, 1, home.string());
            }
            EXPECT_EQ(testsupport::occurrences(end.errors, line), 1u) << line << " in:\n"
                                                                      << end.errors;
        }
        EXPECT_EQ(end.errors.find("No such file or directory"), std::string::npos) << end.errors;
    }
}

} // namespace
