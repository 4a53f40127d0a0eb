// The instrument program on a desktop, each test on an X server of its own: minimised and
// restored by a window manager (openbox) after a change of the user's translations, mapped and
// unmapped on a bare X server, clicked into and typed at (long texts, characters beyond
// Latin-1), pasted into from another program's clipboard, and run twice at once over the same user
// folders. The X server's own picture of the window, its focus, the usage records' pages and the
// files the runs leave are what is checked.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/support/XClipboardOwner.h"
#include "tests/support/XKeyboardKeys.h"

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

// A rectangle of pixels in a window, its edges included.
struct PixelBox {
    int left, top, right, bottom;
};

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

    // Script lines to the translation editor, a picture of it (the sign that it is on screen),
    // then waits for two clicks from outside: the first goes into the first field, the second
    // ends the typing and the script goes back.
    std::string editorAwaitingTwoClicks() const {
        return openTranslationEditor() + screenshotLine("editor.png") +
               "wait 600 until tap\n"
               "wait 600 until tap\n"
               "tap 30 42\n"
               "wait 0.8\n";
    }
    // A click from outside where it changes nothing: the status bar.
    static std::string neutralClick(unsigned long window) {
        return "mousemove --window " + std::to_string(window) + " 160 10 click 1";
    }

    // The inside of the field around the point, bounded by its border: up and down the point's
    // column (which must lie past the field's text), then along a row just inside the top.
    static PixelBox fieldAround(const RgbaImage &image, int x, int y) {
        const auto inside = [&](int column, int row) {
            return column >= 0 && row >= 0 && column < image.width() && row < image.height() &&
                   std::min({image.pixel(column, row).red, image.pixel(column, row).green,
                             image.pixel(column, row).blue}) > 240;
        };
        PixelBox field{x, y, x, y};
        while (inside(x, field.top - 1)) {
            --field.top;
        }
        while (inside(x, field.bottom + 1)) {
            ++field.bottom;
        }
        while (inside(field.left - 1, field.top)) {
            --field.left;
        }
        while (inside(field.right + 1, field.top)) {
            ++field.right;
        }
        return field;
    }
    // Text and cursor are dark on the field's white; border and selection are not.
    static bool isInk(RgbaImage::Pixel pixel) {
        return std::min({pixel.red, pixel.green, pixel.blue}) < 128;
    }
    // The cursor's blue, told from the pure blue of an untranslated text by its green.
    static bool isCursor(RgbaImage::Pixel pixel) {
        return pixel.red < 60 && pixel.green > 90 && pixel.green < 160 && pixel.blue > 200;
    }
    static bool isTextInk(RgbaImage::Pixel pixel) { return isInk(pixel) && !isCursor(pixel); }
    // Where the field shows text (ink that is not the cursor), row by row, over the
    // field's first columns.
    static std::vector<bool> textInk(const RgbaImage &image, const PixelBox &field, int columns) {
        std::vector<bool> ink;
        for (int y = field.top; y <= field.bottom; ++y) {
            for (int x = field.left; x < field.left + columns; ++x) {
                ink.push_back(isTextInk(image.pixel(x, y)));
            }
        }
        return ink;
    }
    static long differences(const std::vector<bool> &one, const std::vector<bool> &other) {
        long different = 0;
        for (std::size_t index = 0; index < one.size(); ++index) {
            different += one[index] != other[index] ? 1 : 0;
        }
        return different;
    }
};

// The cases are suites of their own, which CTest runs side by side: each waits out the usage
// records' dispatch interval (20 s where a network link is up) several times.
class InstrumentBareDesktopTest : public InstrumentDesktopTest {};
class InstrumentDesktopTextTest : public InstrumentDesktopTest {};
class InstrumentDesktopTwoInstancesTest : public InstrumentDesktopTest {};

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
        // The window manager marks the window hidden (which the program hears) and unmaps it
        // a moment later, in its own time: xdotool's --sync does not wait for an unmap.
        desktop.xdotool("windowminimize " + std::to_string(window));
        ASSERT_TRUE(waitForPages("/background", round));
        EXPECT_TRUE(waitFor([&] { return !desktop.reader().place(window); }, deadline))
            << "the window manager took the window off the screen";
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
TEST_F(InstrumentBareDesktopTest, OnABareXServerPagesPairUpAndAClickTakesTheKeys) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    StartedProgram program(arguments(scriptFile("type", editorAwaitingTwoClicks())));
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

// The user types a long text into a field and goes back to its start with Home; later replaces
// the text with "?", then with "€". What the X server shows of the field is what is checked: the
// text's start and the cursor in sight after Home, and a "€" drawn as itself, not as a "?".
TEST_F(InstrumentDesktopTextTest, ALongTextShowsItsStartAfterHomeAndTheEuroIsDrawn) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    ASSERT_EQ(testsupport::giveKeysTo({"EuroSign"}), "");
    StartedProgram program(arguments(scriptFile("type", editorAwaitingTwoClicks())));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForFile("editor.png"));
    const unsigned long window = desktop.windowOf(program.pid(), windowTitle);
    ASSERT_NE(window, 0u);
    const auto seen = [&] { return desktop.reader().pixels(window).value_or(RgbaImage()); };
    // The field of "Acceleration" at rest, its short text from the start; the point lies past
    // the text.
    RgbaImage atRest;
    ASSERT_TRUE(waitFor(
        [&] {
            atRest = seen();
            return atRest.width() == 320 && count(atRest, 0, 100, 320, 150, isInk) > 50;
        },
        deadline));
    const PixelBox field = fieldAround(atRest, 160, 124);
    ASSERT_GT(field.right - field.left, 200) << "the field's width";
    ASSERT_GT(field.bottom - field.top, 20) << "the field's height";
    // "Acceleration"'s start: the columns of "Accel".
    const int startColumns = 60;
    const std::vector<bool> start = textInk(atRest, field, startColumns);
    const long startInk = std::count(start.begin(), start.end(), true);
    ASSERT_GT(startInk, 50);
    // The cursor along the field: in its first columns, and anywhere in it.
    const auto cursorAtStart = [&](const RgbaImage &image) {
        return count(image, field.left, field.top, field.left + 12, field.bottom + 1, isCursor) > 5;
    };
    const auto cursorAnywhere = [&](const RgbaImage &image) {
        return count(image, field.left, field.top, field.right + 1, field.bottom + 1, isCursor) > 5;
    };

    desktop.xdotool("mousemove --window " + std::to_string(window) + " 160 124 click 1");
    ASSERT_TRUE(waitFor([&] { return desktop.reader().focusedWindow() == window; }, deadline));
    // The window may have had the keys before the click: only the cursor shows that the field
    // takes them.
    ASSERT_TRUE(waitFor([&] { return cursorAnywhere(seen()); }, deadline)) << "the field edited";
    desktop.xdotool("key End");
    desktop.xdotool("type --delay 20 _with_a_tail_far_longer_than_the_field_is_wide");
    // Typed in full: the end and the cursor at the field's right, the start scrolled away.
    RgbaImage shown;
    EXPECT_TRUE(waitFor(
        [&] {
            shown = seen();
            return shown.width() == 320 &&
                   count(shown, field.right - 20, field.top, field.right + 1, field.bottom + 1,
                         isCursor) > 5 &&
                   differences(textInk(shown, field, startColumns), start) > startInk / 2;
        },
        deadline))
        << "the typed text's end in sight";

    desktop.xdotool("key Home");
    EXPECT_TRUE(waitFor(
        [&] {
            shown = seen();
            return shown.width() == 320 && cursorAtStart(shown) &&
                   differences(textInk(shown, field, startColumns), start) < startInk / 4;
        },
        deadline))
        << "after Home the cursor and the text's start are in sight: "
        << (shown.width() == 320 ? differences(textInk(shown, field, startColumns), start) : -1)
        << " pixels of the start differ from the field at rest (" << startInk << " of ink), "
        << (shown.width() == 320 && cursorAnywhere(shown) ? "cursor in sight"
                                                          : "no cursor in sight");

    // The whole text replaced by one character: ink only in the field's first columns, and
    // there unlike what the field showed before (a slow window may still show that when the
    // keys have been sent).
    const auto replacedBy = [&](const std::string &keys, const std::vector<bool> &before) {
        desktop.xdotool("key ctrl+a");
        desktop.xdotool(keys);
        RgbaImage image;
        waitFor(
            [&] {
                image = seen();
                return image.width() == 320 &&
                       count(image, field.left + 30, field.top, field.right + 1, field.bottom + 1,
                             isInk) == 0 &&
                       count(image, field.left, field.top, field.left + 30, field.bottom + 1,
                             isTextInk) > 5 &&
                       differences(textInk(image, field, 30), before) > 10;
            },
            deadline);
        return textInk(image, field, 30);
    };
    const std::vector<bool> question = replacedBy("type '?'", textInk(shown, field, 30));
    ASSERT_GT(std::count(question.begin(), question.end(), true), 5) << "a ? drawn";
    const std::vector<bool> euro = replacedBy("key EuroSign", question);
    EXPECT_GT(std::count(euro.begin(), euro.end(), true), 10) << "the € field is not blank";
    EXPECT_GT(differences(euro, question), 10) << "a € is drawn as itself, not as a ?";

    desktop.xdotool(neutralClick(window));
    EXPECT_EQ(program.waitForEnd(deadline), 0);
    EXPECT_THAT(translations(), testing::Contains(testing::Pair("Acceleration", "€")))
        << "the € arrived";
}

// Another program holds a text of 2 MB (German, Russian and ticks), more than a clipboard
// program sends at once; the user pastes it over a translation with Ctrl+V and leaves the
// editor. The field shows the text's end, and the whole text is the translation then, as the
// file the editor stores says.
TEST_F(InstrumentDesktopTextTest, APasteOfTwoMegabytesReplacesTheText) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    std::string pasted = "Beschleunigung";
    while (pasted.size() < 2'000'000) {
        pasted += " und Ускорение ✓";
    }
    const testsupport::XClipboardOwner clipboard(pasted);
    ASSERT_TRUE(clipboard.owning());
    StartedProgram program(arguments(scriptFile("paste", editorAwaitingTwoClicks())));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForFile("editor.png"));
    const unsigned long window = desktop.windowOf(program.pid(), windowTitle);
    ASSERT_NE(window, 0u);

    desktop.xdotool("mousemove --window " + std::to_string(window) + " 160 124 click 1");
    ASSERT_TRUE(waitFor([&] { return desktop.reader().focusedWindow() == window; }, deadline));
    desktop.xdotool("key ctrl+a ctrl+v");
    EXPECT_TRUE(waitFor([&] { return clipboard.given() == 1; }, deadline))
        << "the program took the whole text";
    // The field scrolled to the text's end, which shows before the cursor.
    EXPECT_TRUE(waitFor(
        [&] {
            const RgbaImage seen = desktop.reader().pixels(window).value_or(RgbaImage());
            return seen.width() == 320 && count(seen, 100, 110, 300, 140, isTextInk) > 50;
        },
        deadline))
        << "the pasted text shows";
    desktop.xdotool(neutralClick(window));
    EXPECT_EQ(program.waitForEnd(deadline), 0);
    const platform::StringDictionary stored =
        platform::readStringDictionaryFile(userTranslations("Localizable"), 8 << 20).texts;
    const auto acceleration = stored.find("Acceleration");
    ASSERT_NE(acceleration, stored.end());
    EXPECT_EQ(acceleration->second.size(), pasted.size());
    EXPECT_TRUE(acceleration->second == pasted) << "the translation is the pasted text";
}

// Both programs read the user's translations before either stores; each then edits a key of
// its own and leaves the editor, one after the other.
TEST_F(InstrumentDesktopTwoInstancesTest, TwoWindowsKeepEachOthersTranslations) {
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

// Both windows with the translation editor open: the first types into one key's field, then the
// second, taking the focus, into another's; then each leaves its editor in turn, the click that
// lets it leave giving it the focus back. Every move of the focus makes the window that loses it
// store its edits, so a window stores once its editor already holds what the other stored: the
// file keeps both keys, whichever leaves first.
TEST_F(InstrumentDesktopTwoInstancesTest, TwoOpenEditorsKeepEachOthersEditsWhicheverLeavesFirst) {
    struct Window {
        const char *name;
        int fieldTop; // the key's field in the editor
        const char *typed;
    };
    const Window windows[] = {{"first", 124, "-1"}, {"second", 324, "-2"}};
    const struct {
        const char *what;
        const char *tag; // of the pictures
        int leavesFirst; // which window
    } orders[] = {{"the first leaves first", "a", 0}, {"the second leaves first", "b", 1}};
    for (const auto &order : orders) {
        SCOPED_TRACE(order.what);
        VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
        if (!desktop.notRunReason().empty()) {
            GTEST_SKIP() << desktop.notRunReason();
        }
        std::filesystem::remove_all(folder.path() / "data");
        const auto shotOf = [&](const Window &window, const char *step) {
            return std::string(window.name) + "-" + order.tag + "-" + step + ".png";
        };
        // Each step waits for a click from outside; a picture says that the step before is done.
        std::vector<std::unique_ptr<StartedProgram>> programs;
        std::vector<unsigned long> shown;
        for (const Window &window : windows) {
            const std::string script =
                openTranslationEditor() + screenshotLine(shotOf(window, "editor")) +
                "wait 600 until tap\ntap 160 " + std::to_string(window.fieldTop) +
                "\nkey end\ntext " + window.typed + "\n" + screenshotLine(shotOf(window, "typed")) +
                "wait 600 until tap\ntap 30 42\nwait 0.8\n" +
                screenshotLine(shotOf(window, "left")) + "wait 600 until tap\n";
            programs.push_back(
                std::make_unique<StartedProgram>(arguments(scriptFile(window.name, script))));
            ASSERT_TRUE(programs.back()->started());
            // One after the other up to the editor: a window that shows up takes the focus on a
            // bare X server, and a focus lost in the middle of a tap cancels it.
            ASSERT_TRUE(waitForFile(shotOf(window, "editor")));
            shown.push_back(desktop.windowOf(programs.back()->pid(), windowTitle));
            ASSERT_NE(shown.back(), 0u);
            // Side by side, so that each click reaches its own window.
            desktop.xdotool("windowmove --sync " + std::to_string(shown.back()) + " " +
                            std::to_string((shown.size() - 1) * 400) + " 0");
        }
        const auto step = [&](int index, const char *done) {
            desktop.xdotool(neutralClick(shown[index]));
            ASSERT_TRUE(waitForFile(shotOf(windows[index], done))) << windows[index].name;
        };
        step(0, "typed");
        step(1, "typed");
        const int first = order.leavesFirst;
        step(first, "left");
        step(1 - first, "left");
        for (std::size_t index = 0; index < programs.size(); ++index) {
            desktop.xdotool(neutralClick(shown[index]));
            EXPECT_EQ(programs[index]->waitForEnd(deadline), 0) << windows[index].name;
        }
        EXPECT_THAT(translations(), testing::IsSupersetOf(
                                        {testing::Pair("Acceleration", "Acceleration-1"),
                                         testing::Pair("AccelerationMode", "Acceleration (g)-2")}));
    }
}

} // namespace
} // namespace delegatetest
