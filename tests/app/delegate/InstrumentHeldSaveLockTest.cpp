// Another process holds the lock of a file the program saves, as a user's `flock -x
// FILE.lock sleep 300` does: the settings' and the translations' (a change of the translation
// editor, left). The program never waits for it: a headless run ends on time, saying once that
// the save waits and at its end that it is lost; a longer run goes on and saves as soon as the
// lock is free, and SIGTERM ends it with its picture; a window goes on drawing, as the X
// server sees it.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/support/XWindowFrames.h"

#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/StringDictionaryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::contentsOf;

// Long enough for a start of the program on a busy machine drawing in software.
constexpr auto deadline = 120s;
constexpr const char *productWindow = "Zelvora";
const fs::path settingsFile = "config/org.example.zelvora/UserDefaults.plist";
const fs::path translationsFile = "data/org.example.zelvora/Documents/user_en_Localizable.plist";
// The settings a run starts from, which a run that cannot save leaves as they are.
const std::string earlierSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>earlier</key><string>kept</string></dict></plist>\n";

// An exclusive lock on the lock file beside the file, held until released or the object goes:
// from this process, which is another than the program's.
class HeldLock {
public:
    explicit HeldLock(const fs::path &file) {
        fs::create_directories(file.parent_path());
        _descriptor = open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(_descriptor, 0);
        EXPECT_EQ(flock(_descriptor, LOCK_EX), 0);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    ~HeldLock() { release(); }
    void release() {
        if (_descriptor >= 0) {
            close(_descriptor);
            _descriptor = -1;
        }
    }

private:
    int _descriptor = -1;
};

// The lines of the text that speak of the file.
std::vector<std::string> linesNaming(const std::string &text, const fs::path &file) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.find(file.filename().string() + " ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

int linesWith(const std::vector<std::string> &lines, const std::string &words) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.find(words) != std::string::npos;
    }));
}

class InstrumentHeldSaveLockTest : public InstrumentProgramFixture {
protected:
    // A file whose lock is held, and a headless run that changes it.
    struct Row {
        const char *what;
        fs::path file;
        // The run's arguments after the common ones, given what the run does after its change
        // (script lines; for a run without a script, the seconds it runs).
        std::function<std::vector<std::string>(InstrumentHeldSaveLockTest &, bool goOn)> arguments;
        // Whether the file holds the run's change.
        std::function<bool(const fs::path &file)> changed;
        // Whether the run writes its picture (a run without a script).
        bool picture;
    };

    std::vector<Row> rows() {
        return {
            {"the settings' lock", folder.path() / settingsFile,
             [](InstrumentHeldSaveLockTest &test, bool goOn) {
                 return std::vector<std::string>{"--seconds", goOn ? "3600" : "1", "--output",
                                                 test.shot("frame.png")};
             },
             [](const fs::path &file) {
                 // The launch is counted in the settings at once.
                 return fs::exists(file) && contentsOf(file) != earlierSettings;
             },
             true},
            {"the translations' lock", folder.path() / translationsFile,
             [](InstrumentHeldSaveLockTest &test, bool goOn) {
                 const std::string script = "wait 0.5\ntap 40 42\nwait 0.8\n" +
                                            shortenAccelerationTranslation() +
                                            "tap 30 42\nwait 0.8\n" + (goOn ? "wait 3600\n" : "");
                 return std::vector<std::string>{"--script", test.scriptFile("script", script)};
             },
             [](const fs::path &file) {
                 return platform::readStringDictionaryFile(file, 1 << 20)
                     .texts.contains("Acceleration");
             },
             false},
        };
    }

    std::vector<std::string> command(const Row &row, bool goOn) {
        std::vector<std::string> line{
            INSTRUMENT_PROGRAM, "--headless",
            "--bundle",         std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
            "--source",         "simulated"};
        const std::vector<std::string> more = row.arguments(*this, goOn);
        line.insert(line.end(), more.begin(), more.end());
        return line;
    }

    void writeEarlierSettings() {
        fs::create_directories((folder.path() / settingsFile).parent_path());
        std::ofstream(folder.path() / settingsFile) << earlierSettings;
    }
};

// `--seconds 1` (or a script that edits a translation and ends) while the lock stays held
// throughout: the run ends as it would, status 0, the file as it was.
TEST_F(InstrumentHeldSaveLockTest, AHeadlessRunEndsOnTimeAndSaysTheChangeIsLost) {
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.what);
        fs::remove_all(folder.path() / "config");
        fs::remove_all(folder.path() / "data");
        writeEarlierSettings();
        const HeldLock lock(row.file);
        const fs::path errors = folder.path() / "errors";
        testsupport::ForegroundProgram program(command(row, false), errors);
        const std::optional<int> status = program.waitForEnd(deadline);
        ASSERT_TRUE(status) << contentsOf(errors);
        EXPECT_EQ(testsupport::exitCodeOf(*status), 0) << contentsOf(errors);
        const std::vector<std::string> lines = linesNaming(contentsOf(errors), row.file);
        EXPECT_EQ(linesWith(lines, "not saved yet: another process holds its lock " +
                                       row.file.string() + ".lock"),
                  1)
            << contentsOf(errors);
        EXPECT_EQ(linesWith(lines, "not saved before the program ended: another process holds"), 1)
            << contentsOf(errors);
        EXPECT_FALSE(row.changed(row.file));
        EXPECT_EQ(contentsOf(folder.path() / settingsFile) == earlierSettings,
                  row.file == folder.path() / settingsFile)
            << "only the locked file is left as it was";
    }
}

// A run that goes on: its change waits, said once, until the lock is let go, then lands; SIGTERM
// then ends the run by that signal, with the picture a run without a script writes at its end.
TEST_F(InstrumentHeldSaveLockTest, TheChangeLandsWhenTheLockIsFree) {
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.what);
        fs::remove_all(folder.path() / "config");
        fs::remove_all(folder.path() / "data");
        fs::remove(shot("frame.png"));
        writeEarlierSettings();
        HeldLock lock(row.file);
        const fs::path errors = folder.path() / "errors";
        testsupport::ForegroundProgram program(command(row, true), errors);
        const auto said = [&](const std::string &words) {
            return linesWith(linesNaming(contentsOf(errors), row.file), words);
        };
        ASSERT_TRUE(program.waitUntil([&] { return said("not saved yet") > 0; }, deadline))
            << contentsOf(errors);
        EXPECT_FALSE(row.changed(row.file));

        lock.release();
        ASSERT_TRUE(program.waitUntil([&] { return said("saved again") > 0; }, deadline))
            << contentsOf(errors);
        EXPECT_TRUE(row.changed(row.file));
        EXPECT_EQ(said("not saved yet"), 1) << contentsOf(errors);
        if (row.file != folder.path() / settingsFile) {
            EXPECT_THAT(contentsOf(folder.path() / settingsFile), testing::HasSubstr("earlier"))
                << "the settings saved over what they held";
        }

        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        const std::optional<int> status = program.waitForEnd(deadline);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status << "\n"
                                                                          << contentsOf(errors);
        EXPECT_EQ(fs::exists(shot("frame.png")), row.picture);
        EXPECT_EQ(said("not saved"), 1) << "nothing more said of the file: " << contentsOf(errors);
    }
}

// A window while the settings' lock is held from its start: its frames go on reaching the X
// server; the settings are saved once the lock is let go; SIGTERM ends it.
TEST_F(InstrumentHeldSaveLockTest, AWindowGoesOnDrawing) {
    const testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        std::cout << "NOT RUN: " << desktop.notRunReason() << "\n";
        GTEST_SKIP() << desktop.notRunReason();
    }
    testsupport::XWindowFrames frames;
    ASSERT_EQ(frames.notWatchingReason(), "");
    writeEarlierSettings();
    const fs::path file = folder.path() / settingsFile;
    HeldLock lock(file);
    testsupport::StartedProgram program(windowRunArguments({"--tab", "0"}));
    std::optional<testsupport::ShownFrame> frame =
        frames.nextFrame(program.pid(), productWindow, deadline);
    ASSERT_TRUE(frame) << "the window showed no frame";
    // The launch's save was tried at the end of the first turn; the simulated needle moves the
    // frames on for two seconds of the server's clock after the first.
    const unsigned long until = frame->serverTime + 2000;
    while ((frame = frames.nextFrame(program.pid(), productWindow, 60s)) &&
           frame->serverTime < until) {
    }
    EXPECT_TRUE(frame) << "the frames stopped";
    EXPECT_EQ(contentsOf(file), earlierSettings);

    lock.release();
    EXPECT_TRUE(testsupport::waitFor([&] { return contentsOf(file) != earlierSettings; }, deadline))
        << "the launch saved once the lock was free";
    EXPECT_EQ(platform::PlistUserDefaults(file).stringForKey("earlier"), "kept");
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForEnd(60s), 128 + SIGTERM);
}

} // namespace
} // namespace delegatetest
