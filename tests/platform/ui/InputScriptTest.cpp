#include "platform/ui/InputScript.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform::ui;
using Action = InputScript::Action;

namespace {

TEST(InputScriptTest, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
    const auto script = InputScript::parse("# a comment\n"
                                           "\n"
                                           "  tap 10 20.5\n"
                                           "drag 1 2 3 4\n"
                                           "drag 1 2 3 4 1.5\r\n"
                                           "key delete\n"
                                           "text  two  words # kept \n"
                                           "wait 0.5\n"
                                           "wait 30 until tap\n"
                                           "focus out\n"
                                           "focus in\n"
                                           "background\n"
                                           "foreground\n"
                                           "rotate landscape-left\n"
                                           "screenshot shots/a b.png");
    ASSERT_TRUE(script) << script.error();
    const std::vector<InputScript::Command> &commands = script.value().commands();
    ASSERT_EQ(commands.size(), 13u);
    EXPECT_EQ(commands[0].action, Action::tap);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[0].points, (std::vector<Point>{{10, 20.5}}));
    EXPECT_EQ(commands[1].points, (std::vector<Point>{{1, 2}, {3, 4}}));
    EXPECT_EQ(commands[1].seconds, 0.25); // a drag's own pace unless given
    EXPECT_EQ(commands[2].seconds, 1.5);
    EXPECT_EQ(commands[3].key, Key::deleteForward);
    // The text is the rest of the line after one blank; blanks at its end are the line's.
    EXPECT_EQ(commands[4].text, " two  words # kept");
    EXPECT_EQ(commands[5].seconds, 0.5);
    EXPECT_EQ(commands[6].action, Action::waitForTap);
    EXPECT_EQ(commands[6].seconds, 30);
    EXPECT_EQ(commands[7].action, Action::focusOut);
    EXPECT_EQ(commands[8].action, Action::focusIn);
    EXPECT_EQ(commands[9].action, Action::background);
    EXPECT_EQ(commands[10].action, Action::foreground);
    EXPECT_EQ(commands[11].orientation, DeviceOrientation::landscapeLeft);
    EXPECT_EQ(commands[12].action, Action::screenshot);
    EXPECT_EQ(commands[12].text, "shots/a b.png");
    EXPECT_EQ(commands[12].line, 15);
}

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
        {"wait -0.5", "line 1: expected \"wait SECONDS [until tap]\""},
        {"wait", "line 1: expected \"wait SECONDS [until tap]\""},
        {"wait 1 until", "line 1: expected \"wait SECONDS [until tap]\""},
        {"wait 1 until key", "line 1: expected \"wait SECONDS [until tap]\""},
        {"wait until tap", "line 1: expected \"wait SECONDS [until tap]\""},
        {"key f1", "line 1: expected \"key NAME\" with a NAME of enter, backspace"},
        {"text", "line 1: expected \"text WORDS\""},
        {"text   ", "line 1: expected \"text WORDS\""},
        {"screenshot", "line 1: expected \"screenshot FILE\""},
        {"focus sideways", "line 1: expected \"focus in|out\""},
        {"background now", "line 1: expected \"background\""},
        {"rotate 3", "line 1: expected \"rotate ORIENTATION\" with an ORIENTATION of portrait"},
    };
    for (const auto &example : cases) {
        const auto script = InputScript::parse(example.script);
        ASSERT_FALSE(script) << example.script;
        EXPECT_EQ(script.error().rfind(example.error, 0), 0u)
            << example.script << " gives: " << script.error();
    }
}

TEST(InputScriptTest, LoadingNamesTheFile) {
    testsupport::TemporaryFolder folder;
    const std::string path = (folder.path() / "input.script").string();
    EXPECT_NE(InputScript::load(path).error().find("cannot read " + path), std::string::npos);
    std::ofstream(path) << "tap 1 2\nwait soon\n";
    const auto script = InputScript::load(path);
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error(), path + ": line 2: expected \"wait SECONDS [until tap]\"");
}

} // namespace
