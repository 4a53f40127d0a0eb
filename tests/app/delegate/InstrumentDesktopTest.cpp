// The instrument program on a desktop, each test on an X server of its own: minimised and
// restored by a window manager (openbox) after a change of the user's translations, mapped and
// unmapped on a bare X server, clicked into and typed at, and run twice at once over the same
// user folders. The X server's own picture of the window, its focus, the usage records' pages
// and the files the runs leave are what is checked.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/VirtualDesktop.h"

#include "platform/foundation/StringDictionaryFile.h"
#include "platform/foundation/StringDictionaryMerge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace delegatetest {
namespace {

using std::chrono::seconds;
using testing::ElementsAre;
using testing::StartsWith;
using testsupport::StartedProgram;
using testsupport::VirtualDesktop;
using testsupport::waitFor;

// The product's window title.
constexpr const char *windowTitle = "Zelvora";
// Long enough for a start of the program on a busy machine with software rendering.
constexpr seconds deadline{120};

class InstrumentDesktopTest : public InstrumentProgramFixture {
protected:
    std::vector<std::string> arguments(const std::string &script) const {
        return {INSTRUMENT_PROGRAM,
                "--bundle",
                std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
                "--source",
                "simulated",
                "--script",
                script};
    }

    // The usage records' pages so far; a line still being written is left out.
    std::vector<std::string> pagesSoFar() const {
        std::ifstream file(folder.path() / "state/org.example.zelvora/analytics.jsonl");
        std::stringstream text;
        text << file.rdbuf();
        std::vector<std::string> pages;
        std::string line;
        for (std::string rest = text.str(); rest.find('\n') != std::string::npos;) {
            line = rest.substr(0, rest.find('\n'));
            rest.erase(0, line.size() + 1);
            const auto hit = nlohmann::json::parse(line);
            if (hit["type"] == "view") {
                pages.push_back(hit["path"]);
            }
        }
        return pages;
    }
    long pagesNamed(const std::string &path) const {
        const std::vector<std::string> pages = pagesSoFar();
        return std::count(pages.begin(), pages.end(), path);
    }
    bool waitForPages(const std::string &path, long count) const {
        return waitFor([&] { return pagesNamed(path) >= count; }, deadline);
    }

    bool waitForFile(const std::string &name) const {
        return waitFor([&] { return std::filesystem::exists(shot(name)); }, deadline);
    }

    platform::StringDictionary translations() const {
        return platform::readStringDictionaryFile(userTranslations("Localizable"), 1 << 20).texts;
    }

    // Script lines from the instrument to the translation editor of the main table.
    static std::string openTranslationEditor() {
        return "wait 0.5\n"
               "tap 40 42\n"
               "wait 0.8\n"
               "drag 160 400 160 150 0.3\n"
               "wait 0.8\n"
               "tap 160 440\n"
               "wait 0.8\n"
               "tap 160 124\n"
               "wait 0.8\n";
    }
    // A click from outside where it changes nothing: the status bar.
    static std::string neutralClick(unsigned long window) {
        return "mousemove --window " + std::to_string(window) + " 160 10 click 1";
    }
};

TEST_F(InstrumentDesktopTest, AMinimiseAfterATranslationEditLeavesTheWindowToBeRestored) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::openbox);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    // The user shortens a translation, leaves the settings and later ends the program with a
    // click; minimising and restoring come from the window manager in between.
    const std::string script = "wait 0.5\n"
                               "tap 40 42\n"
                               "wait 0.8\n" +
                               shortenAccelerationTranslation() +
                               "tap 30 42\n"
                               "wait 0.8\n"
                               "tap 30 42\n"
                               "wait 0.8\n"
                               "tap 40 42\n"
                               "wait 0.8\n" +
                               screenshotLine("edited.png") + "wait 600 until tap\n";
    StartedProgram program(arguments(scriptFile("edit", script)));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForFile("edited.png"));
    const unsigned long window = desktop.windowOf(program.pid(), windowTitle);
    ASSERT_NE(window, 0u);
    EXPECT_THAT(translations(), testing::Contains(testing::Pair("Acceleration", "Accel")));

    for (long round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        desktop.xdotool("windowminimize --sync " + std::to_string(window));
        ASSERT_TRUE(waitForPages("/background", round));
        EXPECT_FALSE(desktop.reader().place(window));
        desktop.xdotool("windowactivate --sync " + std::to_string(window));
        ASSERT_TRUE(waitForPages("/foreground", round + 1)) << "the program came back";
        ASSERT_TRUE(program.running());
        // The window shows the instrument again: the first tab selected in the tab bar.
        platform::RgbaImage seen;
        EXPECT_TRUE(waitFor(
            [&] {
                seen = desktop.reader().pixels(window).value_or(platform::RgbaImage());
                return count(seen, 0, tabBarTop, tabWidth, 480, isTint) > 20;
            },
            deadline));
        ASSERT_EQ(seen.width(), 320);
        expectThreeTabs(seen, 0);
    }

    desktop.xdotool(neutralClick(window));
    EXPECT_EQ(program.waitForEnd(deadline), 0);
    EXPECT_THAT(pagesSoFar(),
                ElementsAre(StartsWith("/launch/"), "/foreground", "/background", "/foreground",
                            "/background", "/foreground", "/terminate"));
    EXPECT_THAT(translations(), testing::Contains(testing::Pair("Acceleration", "Accel")));
}

// Without a window manager nobody gives the window the focus back once it lost it: an unmapped
// and mapped again window is in the foreground without the focus, and only the user's click
// brings the keys back.
TEST_F(InstrumentDesktopTest, OnABareXServerPagesPairUpAndAClickTakesTheKeys) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    // The first outside click goes into the first field, the second comes after the typing.
    const std::string script = openTranslationEditor() + screenshotLine("editor.png") +
                               "wait 600 until tap\n"
                               "wait 600 until tap\n"
                               "tap 30 42\n"
                               "wait 0.8\n";
    StartedProgram program(arguments(scriptFile("type", script)));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForFile("editor.png"));
    const unsigned long window = desktop.windowOf(program.pid(), windowTitle);
    ASSERT_NE(window, 0u);

    for (long round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        desktop.xdotool("windowunmap --sync " + std::to_string(window));
        ASSERT_TRUE(waitForPages("/background", round));
        desktop.xdotool("windowmap --sync " + std::to_string(window));
        EXPECT_TRUE(waitForPages("/foreground", round + 1)) << "back without the focus";
    }
    ASSERT_NE(desktop.reader().focusedWindow(), window);

    desktop.xdotool("mousemove --window " + std::to_string(window) + " 160 124 click 1");
    EXPECT_TRUE(waitFor([&] { return desktop.reader().focusedWindow() == window; }, deadline))
        << "the click gives the window the keys";
    desktop.xdotool("type --delay 50 XYZ");
    desktop.xdotool(neutralClick(window));
    EXPECT_EQ(program.waitForEnd(deadline), 0);
    EXPECT_THAT(translations(),
                testing::Contains(testing::Pair("Acceleration", "AccelerationXYZ")));
    EXPECT_THAT(pagesSoFar(),
                ElementsAre(StartsWith("/launch/"), "/foreground", "/background", "/foreground",
                            "/background", "/foreground", "/terminate"));
}

// Both programs read the user's translations before either stores; each then edits a key of
// its own and leaves the editor, one after the other.
TEST_F(InstrumentDesktopTest, TwoWindowsKeepEachOthersTranslations) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    const struct {
        const char *name;
        int fieldTop; // the key's field in the editor
        const char *typed;
        const char *key;
        const char *text; // the key's text after the typing
    } windows[] = {{"first", 124, "-1", "Acceleration", "Acceleration-1"},
                   {"second", 324, "-2", "AccelerationMode", "Acceleration (g)-2"}};
    // One after the other up to the editor: a window that shows up takes the focus on a bare X
    // server, and a focus lost in the middle of a tap cancels it.
    std::vector<std::unique_ptr<StartedProgram>> programs;
    std::vector<unsigned long> shown;
    for (const auto &each : windows) {
        const std::string script = openTranslationEditor() +
                                   screenshotLine(std::string(each.name) + ".png") +
                                   "wait 600 until tap\n"
                                   "tap 160 " +
                                   std::to_string(each.fieldTop) + "\nkey end\ntext " + each.typed +
                                   "\ntap 30 42\nwait 0.8\n";
        programs.push_back(
            std::make_unique<StartedProgram>(arguments(scriptFile(each.name, script))));
        ASSERT_TRUE(programs.back()->started());
        ASSERT_TRUE(waitForFile(std::string(each.name) + ".png"));
        shown.push_back(desktop.windowOf(programs.back()->pid(), windowTitle));
        ASSERT_NE(shown.back(), 0u);
        // Side by side, so that each click reaches its own window.
        desktop.xdotool("windowmove --sync " + std::to_string(shown.back()) + " " +
                        std::to_string((shown.size() - 1) * 400) + " 0");
    }
    for (std::size_t index = 0; index < programs.size(); ++index) {
        SCOPED_TRACE(windows[index].name);
        desktop.xdotool(neutralClick(shown[index]));
        ASSERT_EQ(programs[index]->waitForEnd(deadline), 0);
        EXPECT_THAT(translations(),
                    testing::Contains(testing::Pair(windows[index].key, windows[index].text)));
    }
    EXPECT_THAT(translations(),
                testing::IsSupersetOf({testing::Pair("Acceleration", "Acceleration-1"),
                                       testing::Pair("AccelerationMode", "Acceleration (g)-2")}));
}

} // namespace
} // namespace delegatetest
