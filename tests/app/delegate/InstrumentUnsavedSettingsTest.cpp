// "Keep the screen on" changed in the settings where the settings file cannot be saved: a full
// disk, or a folder, a FIFO or a link to a device in the file's place (a folder also put there
// while the program runs). The program says so once on its standard error (a pipe here, as when
// it is started from a menu), with what failed and its cause, ends
// as it ends otherwise, and goes on with the change; a full disk that gets room again during the
// session gets the change.
#include "app/launch/ShellSettings.h"
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/SmallFullFileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::contentsOf;

namespace delegatetest {
namespace {

namespace fs = std::filesystem;

// Where the settings file lies under a home folder of the runs below.
const fs::path settingsFile = "config/org.example.zelvora/UserDefaults.plist";

// The lines of the text that speak of the settings file.
std::vector<std::string> settingsLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.find("UserDefaults.plist") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class InstrumentUnsavedSettingsTest : public InstrumentProgramFixture {
protected:
    // The command of a headless run of the script, written into the folder, with the user's
    // home, settings folder and cache in the home folder given (the folder when none is).
    static std::vector<std::string> command(const fs::path &folder, const std::string &script,
                                            fs::path home = {}) {
        if (home.empty()) {
            home = folder;
        }
        std::ofstream(folder / "script") << script;
        return withHome(home, {INSTRUMENT_PROGRAM, "--headless", "--bundle",
                               std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source",
                               "simulated", "--script", (folder / "script").string()});
    }
    // The settings opened and the switch turned on, off and on again: three changes, each
    // saved at once; then a screenshot into the folder, unless none can be written.
    static std::string switchingScript(const fs::path &folder, bool screenshot) {
        return std::string("wait 0.5\n"
                           "tap 40 42\n"
                           "wait 1\n"
                           "tap 280 124\n"
                           "wait 0.2\n"
                           "tap 280 124\n"
                           "wait 0.2\n"
                           "tap 280 124\n"
                           "wait 0.3\n") +
               (screenshot ? "screenshot " + (folder / "switched.png").string() + "\n" : "");
    }
    static bool switchedOn(const RgbaImage &image) {
        return count(image, switchX - 4, switchY - 4, switchX + 4, switchY + 4, isSwitchedOn) == 64;
    }
};

TEST_F(InstrumentUnsavedSettingsTest, ASettingThatCannotBeSavedIsSaidOnceWithItsCause) {
    struct Shape {
        const char *what;
        // Puts the shape in the settings file's place; none for the full disk.
        std::function<void(const fs::path &file)> prepare;
        // What the line says of the file, and of what follows.
        const char *cause;
        const char *consequence;
    };
    const std::string fullDiskWhyNot = testsupport::SmallFullFileSystem::whyNotHere();
    const Shape shapes[] = {
        {"a folder", [](const fs::path &file) { fs::create_directory(file); },
         "UserDefaults.plist cannot be read (not a regular file)",
         "changes made in it are not saved"},
        {"a FIFO", [](const fs::path &file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         "UserDefaults.plist cannot be read (not a regular file)",
         "changes made in it are not saved"},
        {"a link to a device", [](const fs::path &file) { fs::create_symlink("/dev/zero", file); },
         "UserDefaults.plist (a link to /dev/zero) cannot be read (not a regular file)",
         "changes made in it are not saved"},
        // Where no small full file system can be made, a limit on the size of the files the
        // program writes fails its writes as a full disk does.
        {"a full disk", nullptr,
         fullDiskWhyNot.empty() ? "No space left on device" : "File too large",
         "trying again later"},
    };
    // Each shape in a folder of its own, all at once: most of a run is waiting.
    struct Run {
        const Shape &shape;
        fs::path folder;
        bool sizeLimit;
        testsupport::ProgramEnd end;
    };
    std::vector<Run> runs;
    for (const Shape &shape : shapes) {
        const bool sizeLimit = !shape.prepare && !fullDiskWhyNot.empty();
        // The program meets the limit as under a shell's, SIGXFSZ at its default action, which
        // ends ThreadSanitizer's runtime as it writes its first file, before the program runs.
        if (sizeLimit && testsupport::threadSanitizedBuild) {
            std::printf("skipped \"%s\": no small full file system here (%s), and "
                        "ThreadSanitizer's runtime cannot start under a file size limit of 0\n",
                        shape.what, fullDiskWhyNot.c_str());
            continue;
        }
        runs.push_back({shape, folder.path() / shape.what, sizeLimit, {}});
    }
    std::vector<std::thread> running;
    for (Run &run : runs) {
        fs::create_directories(run.folder);
        std::vector<std::string> line = command(run.folder, switchingScript(run.folder, true));
        testsupport::ProgramLimits limits;
        if (run.shape.prepare) {
            fs::create_directories((run.folder / settingsFile).parent_path());
            run.shape.prepare(run.folder / settingsFile);
        } else if (run.sizeLimit) {
            limits.fileSize = 0;
            line = command(run.folder, switchingScript(run.folder, false));
        } else {
            const fs::path home = run.folder / "full";
            line = testsupport::SmallFullFileSystem(home).command(
                command(run.folder, switchingScript(run.folder, true), home));
        }
        running.emplace_back(
            [&run, line, limits] { run.end = testsupport::runProgramToEnd(line, limits); });
    }
    for (std::thread &thread : running) {
        thread.join();
    }
    for (const Run &run : runs) {
        SCOPED_TRACE(run.shape.what);
        EXPECT_EQ(run.end.status, 0) << run.end.errors;
        const std::vector<std::string> lines = settingsLines(run.end.errors);
        EXPECT_EQ(lines.size(), 1u) << run.end.errors;
        for (const std::string &line : lines) {
            EXPECT_NE(line.find(run.shape.cause), std::string::npos) << line;
            EXPECT_NE(line.find(run.shape.consequence), std::string::npos) << line;
        }
        if (!run.sizeLimit) {
            EXPECT_TRUE(switchedOn(picture(run.folder / "switched.png")))
                << "the session has the change";
        }
        if (run.shape.prepare) {
            const fs::file_status left = fs::symlink_status(run.folder / settingsFile);
            EXPECT_TRUE(fs::is_directory(left) || fs::is_fifo(left) || fs::is_symlink(left))
                << "the file's place as it was";
        }
    }
}

// The settings file replaced by a folder while the program runs, after it read the file and
// before its next save: the line says which write failed, and why. The program's first save (of
// its launch) finds the save lock held by the test, which lets it go once the folder is in place.
TEST_F(InstrumentUnsavedSettingsTest, AFileReplacedByAFolderIsSaidAsTheWriteThatFailed) {
    const fs::path file = folder.path() / settingsFile;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict><key>earlier</key><string>kept</string></dict></plist>\n";
    const int held = open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const fs::path errors = folder.path() / "errors";
    testsupport::ForegroundProgram program(command(folder.path(), "wait 600\n"), errors);
    const auto said = [&](const std::string &words) {
        const std::vector<std::string> lines = settingsLines(contentsOf(errors));
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.find(words) != std::string::npos;
        });
    };
    const bool waits =
        program.waitUntil([&] { return said("not saved yet"); }, std::chrono::seconds(120));
    if (waits) {
        fs::remove(file);
        fs::create_directory(file);
    }
    close(held);
    ASSERT_TRUE(waits) << contentsOf(errors);
    const std::string failedWrite = "not saved: cannot write " + file.string() + ": Is a directory";
    EXPECT_TRUE(program.waitUntil([&] { return said(failedWrite); }, std::chrono::seconds(120)))
        << contentsOf(errors);
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    const std::optional<int> status = program.waitForEnd(std::chrono::seconds(120));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << contentsOf(errors);
    const std::vector<std::string> lines = settingsLines(contentsOf(errors));
    ASSERT_EQ(lines.size(), 2u) << contentsOf(errors);
    EXPECT_NE(lines[0].find("not saved yet: another process holds its lock"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(failedWrite), std::string::npos) << lines[1];
    EXPECT_TRUE(fs::is_directory(file)) << "the folder is left as it is";
}

// The disk is full when the switch is turned on, and gets room again while the program runs:
// the next try saves the change, over the earlier settings, which the full disk left whole.
TEST_F(InstrumentUnsavedSettingsTest, AFullDiskThatGetsRoomAgainGetsTheChange) {
    if (const std::string whyNot = testsupport::SmallFullFileSystem::whyNotHere();
        !whyNot.empty()) {
        GTEST_SKIP() << "no small full file system can be made here: " << whyNot;
    }
    const fs::path home = folder.path() / "full";
    const fs::path seed = folder.path() / "seed";
    const std::string earlier =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>earlier</key><string>kept</string></dict></plist>\n";
    fs::create_directories((seed / settingsFile).parent_path());
    std::ofstream(seed / settingsFile) << earlier;

    const testsupport::SmallFullFileSystem full(home);
    testsupport::ForegroundProgram program(
        full.command(
            command(folder.path(), switchingScript(folder.path(), true) + "wait 600\n", home),
            seed),
        folder.path() / "errors");
    const auto errors = [&] { return contentsOf(folder.path() / "errors"); };
    // The screenshot is renamed into place after the switch's changes were tried.
    ASSERT_TRUE(program.waitUntil([&] { return fs::exists(shot("switched.png")); },
                                  std::chrono::seconds(120)))
        << errors();
    EXPECT_TRUE(switchedOn(screenshot("switched.png")));
    std::vector<std::string> lines = settingsLines(errors());
    ASSERT_EQ(lines.size(), 1u) << errors();
    EXPECT_NE(lines[0].find("not saved"), std::string::npos) << lines[0];
    EXPECT_EQ(contentsOf(full.seenFrom(program.pid(), home / settingsFile)), earlier);

    full.giveRoomBack(program.pid());
    ASSERT_TRUE(program.waitUntil([&] { return errors().find("saved again") != std::string::npos; },
                                  std::chrono::seconds(120)))
        << errors();
    const platform::PlistUserDefaults saved(full.seenFrom(program.pid(), home / settingsFile));
    EXPECT_TRUE(saved.boolForKey(ShellDefaultsKeys::keepScreenOn));
    EXPECT_EQ(saved.stringForKey("earlier"), "kept");
    lines = settingsLines(errors());
    EXPECT_EQ(lines.size(), 2u) << "a failure, once, and the save that followed";

    EXPECT_EQ(kill(program.pid(), SIGTERM), 0);
    program.waitForEnd(std::chrono::seconds(60));
}

} // namespace
} // namespace delegatetest
