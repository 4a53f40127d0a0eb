/*
 * Tests how input scripts are read: InputScript::parse turns text into commands, each holding an
 * action, the line it came from and that action's arguments (points, seconds, key, text or
 * orientation), or fails with a message that begins with the bad line's number. InputScript::load
 * reads a file, puts its path before any error, and refuses anything that is not a regular file.
 * Every result is checked the same way: first for success, then through value() or error().
 */
#include "platform/ui/InputScript.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::ui;
using Action = InputScript::Action;

namespace {

TEST(InputScriptTest, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
    // Leading blanks and a "\r\n" ending are accepted, as the tap and the second drag show; the
    // comment and the blank line give no command but still count as lines.
    const auto script = InputScript::parse("# a comment\n"
                                           "\n"
                                           "  tap 10 20.5\n"
                                           "drag 1 2 3 4\n"
                                           "drag 1 2 3 4 1.5\r\n"
                                           "key delete\n"
                                           "text  two  words # kept \n"
                                           "wait 0.5\n"
                                           "wait 30 until tap\n"
                                           "wait 60 until loaded\n"
                                           "focus out\n"
                                           "focus in\n"
                                           "background\n"
                                           "foreground\n"
                                           "rotate landscape-left\n"
                                           "screenshot shots/a b.png");
    ASSERT_TRUE(script) << script.error();
    const std::vector<InputScript::Command> &commands = script.value().commands();
    // Sixteen lines, less the comment and the blank line, leave fourteen commands.
    ASSERT_EQ(commands.size(), 14u);
    EXPECT_EQ(commands[0].action, Action::tap);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[0].points, (std::vector<Point>{{10, 20.5}}));
    // Both drags parse their points the same way; only the second also gives a duration.
    EXPECT_EQ(commands[1].points, (std::vector<Point>{{1, 2}, {3, 4}}));
    // The first drag gave no seconds, so it takes the default 0.25.
    EXPECT_EQ(commands[1].seconds, 0.25); // a drag's own pace unless given
    EXPECT_EQ(commands[2].seconds, 1.5);
    // The script's name "delete" maps to the forward delete key.
    EXPECT_EQ(commands[3].key, Key::deleteForward);
    // The text is the rest of the line after one blank; blanks at its end are the line's.
    EXPECT_EQ(commands[4].text, " two  words # kept");
    // A plain wait keeps the action wait and only sets seconds.
    EXPECT_EQ(commands[5].seconds, 0.5);
    EXPECT_EQ(commands[6].action, Action::waitForTap);
    EXPECT_EQ(commands[6].seconds, 30);
    EXPECT_EQ(commands[7].action, Action::waitForLoads);
    EXPECT_EQ(commands[7].seconds, 60);
    EXPECT_EQ(commands[8].action, Action::focusOut);
    EXPECT_EQ(commands[9].action, Action::focusIn);
    EXPECT_EQ(commands[10].action, Action::background);
    EXPECT_EQ(commands[11].action, Action::foreground);
    EXPECT_EQ(commands[12].orientation, DeviceOrientation::landscapeLeft);
    EXPECT_EQ(commands[13].action, Action::screenshot);
    EXPECT_EQ(commands[13].text, "shots/a b.png");
    EXPECT_EQ(commands[13].line, 16);
}

// Each case's message names the line counted from the text's first line, comments and blanks
// included.
TEST(InputScriptTest, RefusesABadLineWithItsNumber) {
    const struct {
        const char *script;
        const char *error;
    } cases[] = {
        {"tapp 1 2", "line 1: unknown command \"tapp\""},
        {"# one\n\ntap 1", "line 3: expected \"tap X Y\""},
        {"tap 1 2\ntap 1 x", "line 2: expected \"tap X Y\""},
        {"tap 1 2 3", "line 1: expected \"tap X Y\""},
        {"tap 1 nan", "line 1: expected \"tap X Y\""},
        {"tap 1e999 2", "line 1: expected \"tap X Y\""},
        {"drag 0 0 1 1 -1", "line 1: expected \"drag X1 Y1 X2 Y2 [SECONDS]\""},
        {"wait -0.5", "line 1: expected \"wait SECONDS [until tap|loaded]\""},
        {"wait", "line 1: expected \"wait SECONDS [until tap|loaded]\""},
        {"wait 1 until", "line 1: expected \"wait SECONDS [until tap|loaded]\""},
        {"wait 1 until key", "line 1: expected \"wait SECONDS [until tap|loaded]\""},
        {"wait until tap", "line 1: expected \"wait SECONDS [until tap|loaded]\""},
        {"wait 1 until loaded page", "line 1: expected \"wait SECONDS [until tap|loaded]\""},
        // Times run no longer than a program may: a day.
        {"wait 1e300", "line 1: wait SECONDS needs a number from 0 to 86400, not \"1e300\""},
        {"wait 86400.5 until tap",
         "line 1: wait SECONDS needs a number from 0 to 86400, not \"86400.5\""},
        {"tap 1 2\ndrag 0 0 1 1 1e300",
         "line 2: drag SECONDS needs a number from 0 to 86400, not \"1e300\""},
        {"key f1", "line 1: expected \"key NAME\" with a NAME of enter, backspace"},
        {"text", "line 1: expected \"text WORDS\""},
        {"text   ", "line 1: expected \"text WORDS\""},
        {"screenshot", "line 1: expected \"screenshot FILE\""},
        {"focus sideways", "line 1: expected \"focus in|out\""},
        {"background now", "line 1: expected \"background\""},
        {"rotate 3", "line 1: expected \"rotate ORIENTATION\" with an ORIENTATION of portrait"},
    };
    // Every case must fail.
    for (const auto &example : cases) {
        const auto script = InputScript::parse(example.script);
        ASSERT_FALSE(script) << example.script;
        // rfind(prefix, 0) == 0 checks only that the message starts with the expected text, so the
        // lists of key names and orientations may go on after the first name.
        EXPECT_EQ(script.error().rfind(example.error, 0), 0u)
            << example.script << " gives: " << script.error();
    }
}

// An editor that saves the script as UTF-8 may put a byte order mark before its first line, as
// before a recording's: it is passed over, and the first line is read as it reads.
TEST(InputScriptTest, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
    for (const char *first : {"wait 0.5\n", "# a comment\nwait 0.5\n"}) {
        SCOPED_TRACE(first);
        // EF BB BF is the UTF-8 byte order mark, put before either a command or a comment as the
        // first line.
        const auto script = InputScript::parse(std::string("\xEF\xBB\xBF") + first + "tap 1 2");
        ASSERT_TRUE(script) << script.error();
        ASSERT_EQ(script.value().commands().size(), 2u);
        // The wait is read whole, so the mark did not become part of its command word.
        EXPECT_EQ(script.value().commands()[0].action, Action::wait);
        EXPECT_EQ(script.value().commands()[0].seconds, 0.5);
    }
    // Only at the start: elsewhere the mark is a part of the line.
    const auto later = InputScript::parse("wait 0.5\n\xEF\xBB\xBFtap 1 2");
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().rfind("line 2: ", 0), 0u) << later.error();
}

TEST(InputScriptTest, LoadingNamesTheFile) {
    testsupport::TemporaryFolder folder;
    const std::string path = (folder.path() / "input.script").string();
    // Nothing is written yet, so loading fails with a message that names the path.
    EXPECT_NE(InputScript::load(path).error().find("cannot read " + path), std::string::npos);
    // The temporary stream closes at the end of the statement, so load reads the whole text; the
    // second line's "soon" is not a number.
    std::ofstream(path) << "tap 1 2\nwait soon\n";
    const auto script = InputScript::load(path);
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error(), path + ": line 2: expected \"wait SECONDS [until tap|loaded]\"");
    // The longest times are taken.
    std::ofstream(path) << "wait 86400\ndrag 0 0 1 1 86400\nwait 86400 until tap\n";
    // 86400 is accepted for every kind of time, since the range includes its upper end.
    EXPECT_TRUE(InputScript::load(path)) << InputScript::load(path).error();
}

// A script that is no regular file is refused at once: reading a FIFO would wait for a writer
// before the program even starts.
TEST(InputScriptTest, OnlyARegularFileIsAScript) {
    // The three paths are a FIFO, a directory and a character device; none is a regular file.
    testsupport::TemporaryFolder folder;
    const std::string fifo = (folder.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, folder.path().string(), std::string("/dev/null")}) {
        // Loading runs on its own thread, so an open that blocks on the FIFO shows up as a timeout
        // here instead of hanging the test.
        auto loading = std::async(std::launch::async, [&path] { return InputScript::load(path); });
        if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // A writer that comes and goes lets a blocked reading end.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            // FAIL returns from the test; the std::async future still waits for its thread as it
            // is destroyed, and the writer's open above lets that thread finish.
            FAIL() << path << ": the reading waits";
        }
        const auto script = loading.get();
        ASSERT_FALSE(script) << path;
        // The same message for each kind, with "cannot read" and the path first, as for a missing
        // file.
        EXPECT_EQ(script.error(), "cannot read " + path + ": not a regular file");
    }
}

} // namespace
