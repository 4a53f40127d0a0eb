// A user's translation in another script than Latin, shown by the instrument program wherever
// the translation shows: the manual's navigation title and tab label, and the translation
// editor's field. Each place is compared with the font's own drawing of the text (FreeType),
// and with its drawing as missing-glyph boxes, in a headless run's picture and in a real
// window's, read back through the X server.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/FaceRendering.h"
#include "tests/support/VirtualDesktop.h"

#include "platform/ui/InterfaceFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>

namespace delegatetest {
namespace {

using platform::ui::fontFile;
using platform::ui::FontWeight;
using testsupport::bestMatch;
using testsupport::inkOf;
using testsupport::renderLine;

constexpr std::chrono::seconds deadline{120};

struct Sample {
    const char *script;
    const char *text;
};
void PrintTo(const Sample &sample, std::ostream *out) {
    *out << sample.script;
}
const Sample samples[] = {
    {"Russian", "Ускорение"},
    {"Greek", "Επιτάχυνση"},
    {"Hebrew", "תאוצה"}, // drawn in the characters' order, left to right
    {"Arabic", "تسارع"}, // and its letters unjoined
    {"combining accents", "Re\u0301sume\u0301 n\u0303"},
    {"ticks", "\u2713 \u2713 \u2713"},
};

// A place of the 320 x 480 window where the translation shows, in which size and weight.
struct Place {
    const char *name;
    const char *picture; // the screenshot it is in
    int left, top, width, height;
    double size;
    FontWeight weight;
};
const Place places[] = {
    {"the navigation title", "manual", 0, 20, 320, 44, 15, FontWeight::bold},
    // The tab bar's titles are 10 points high where they fit, which these do.
    {"the manual's tab label", "manual", 214, 456, 106, 24, 10, FontWeight::bold},
    {"the acceleration tab's label", "manual", 107, 456, 107, 24, 10, FontWeight::bold},
    {"the editor's field", "editor", 0, 108, 320, 32, 17, FontWeight::regular},
};

class InstrumentTextOfEveryScriptTest : public InstrumentProgramFixture,
                                        public testing::WithParamInterface<Sample> {
protected:
    // The user's translation of the manual's name and of "Acceleration", the first key of the
    // editor's main table.
    void translate(const std::string &text) {
        std::filesystem::create_directories(userTranslations("Localizable").parent_path());
        std::ofstream(userTranslations("Localizable"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>Documentation</key><string>" << text << "</string>"
            << "<key>Acceleration</key><string>" << text << "</string></dict></plist>\n";
    }

    // The manual's tab, then the editor; in a window, each waits for a click from outside.
    std::string script(bool awaitClicks) const {
        const std::string await = awaitClicks ? "wait 600 until tap\n" : "";
        return "wait 0.5\n" + screenshotLine("manual.png") + await + "tap 53 456\n" +
               openTranslationEditor() + screenshotLine("editor.png") + await;
    }

    // Whether the character lies beyond the Latin ranges the faces start with.
    static bool beyondLatin(unsigned int c) {
        for (const ImWchar *range = platform::ui::glyphRanges(); range[0] != 0; range += 2) {
            if (c >= range[0] && c <= range[1]) {
                return false;
            }
        }
        return true;
    }

    struct Scores {
        double letters; // the font's drawing of the text
        double boxes;   // the same with boxes where it leaves Latin
    };
    static Scores scoresAt(const RgbaImage &image, const Place &place, const std::string &text) {
        if (image.width() < place.left + place.width || image.height() < place.top + place.height) {
            return {0, 0};
        }
        const testsupport::InkMask area =
            inkOf(image, place.left, place.top, place.width, place.height);
        const char *file = fontFile(place.weight);
        return {bestMatch(area, renderLine(file, place.size, text)),
                bestMatch(area, renderLine(file, place.size, text, beyondLatin))};
    }
    // A stroke of either a pixel away from the other's counts: the toolkit's rasteriser and
    // FreeType differ at an edge, and more so in small text. Characters of the right shape
    // match all but a few pixels, boxes in their place (even only the accents') a tenth less.
    static bool drawn(const Scores &scores) {
        return scores.letters > 0.95 && scores.letters > scores.boxes + 0.1;
    }
    // The text at the place is the font's drawing of it, not boxes where it leaves Latin.
    static void expectDrawn(const RgbaImage &image, const Place &place, const std::string &text) {
        const Scores scores = scoresAt(image, place, text);
        EXPECT_TRUE(drawn(scores)) << place.name << ": the font's drawing of the text matches "
                                   << scores.letters << ", with boxes " << scores.boxes;
    }
};

TEST_P(InstrumentTextOfEveryScriptTest, HeadlessTheTranslationShowsInTheFontsLetters) {
    translate(GetParam().text);
    ASSERT_EQ(testsupport::runProgram(
                  headlessArguments(script(false), {"--source", "simulated", "--tab", "2"})),
              0);
    for (const Place &place : places) {
        expectDrawn(screenshot(std::string(place.picture) + ".png"), place, GetParam().text);
    }
}

TEST_P(InstrumentTextOfEveryScriptTest, InAWindowTheTranslationShowsInTheFontsLetters) {
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    translate(GetParam().text);
    testsupport::StartedProgram program(
        windowRunArguments({"--script", scriptFile("script", script(true)), "--tab", "2"}));
    ASSERT_TRUE(program.started());
    for (const char *picture : {"manual", "editor"}) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return std::filesystem::exists(shot(std::string(picture) + ".png")); },
            deadline));
        const unsigned long window = desktop.windowOf(program.pid(), "Zelvora");
        ASSERT_NE(window, 0u);
        // The window shows what the screenshot was taken of once the server has its frame.
        RgbaImage seen;
        const auto shown = [&] {
            return std::all_of(std::begin(places), std::end(places), [&](const Place &place) {
                return std::string(place.picture) != picture ||
                       drawn(scoresAt(seen, place, GetParam().text));
            });
        };
        testsupport::waitFor(
            [&] {
                seen = desktop.reader().pixels(window).value_or(RgbaImage());
                return shown();
            },
            deadline);
        for (const Place &place : places) {
            if (std::string(place.picture) == picture) {
                expectDrawn(seen, place, GetParam().text);
            }
        }
        desktop.xdotool("mousemove --window " + std::to_string(window) + " 160 10 click 1");
    }
    EXPECT_EQ(program.waitForEnd(deadline), 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, InstrumentTextOfEveryScriptTest, testing::ValuesIn(samples),
                         [](const testing::TestParamInfo<Sample> &info) {
                             std::string name = info.param.script;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace delegatetest
