// The instrument program's bars, rows and turns as a user meets them, through input scripts:
// the phone's navigation bar with the gear, the tab's title and the toggle; German text whole
// in its places (the settings rows, the bar's title, the back button), a window too narrow for the
// tab titles, the pictures of the tab items and the manual's refresh button, and the device turned
// on either side with the orientation lock off. Each run's screenshots are compared with references
// in bars-and-turns/ (where they show something live, with that painted out), and probed where the
// layout's numbers put things.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"

#include "platform/ui/BarView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

namespace delegatetest {
namespace {

const std::filesystem::path references = VORLUND_SOURCE_DIR "/tests/app/delegate/bars-and-turns";

constexpr int statusBar = int(platform::ui::StatusBar::height);
constexpr int navigationBar = int(platform::ui::NavigationController::barHeight);
constexpr int tabBar = int(platform::ui::TabBarController::barHeight);

struct Box {
    int left, top, width, height;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// The part of a picture inside the box.
RgbaImage cropped(const RgbaImage &image, Box box) {
    RgbaImage part(box.width, box.height);
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            part.setPixel(x, y, image.pixel(box.left + x, box.top + y));
        }
    }
    return part;
}

// The picture with the boxes painted black: what is live in it (the instrument, the status
// bar's clock reading the time of day).
RgbaImage withoutLiveParts(RgbaImage image, std::initializer_list<Box> boxes) {
    for (const Box &box : boxes) {
        for (int y = box.top; y < box.bottom(); ++y) {
            for (int x = box.left; x < box.right(); ++x) {
                image.setPixel(x, y, {0, 0, 0, 255});
            }
        }
    }
    return image;
}

// Where a grouped table's white rows are, in the column left of the rows' text: the first
// line at or below y whose whiteness is `white` (the picture's height when there is none).
int firstLineAt(const RgbaImage &image, int y, bool white) {
    while (y < image.height() &&
           testsupport::closeTo(image.pixel(5, y), {255, 255, 255, 255}) != white) {
        ++y;
    }
    return y;
}

// How far a text's dark or bright ink may fall short of its measured width: the glyphs' side
// bearings and the faint edges a probe does not count.
constexpr double inkInsideAdvance = 6;

bool barGround(RgbaImage::Pixel pixel) {
    return testsupport::closeTo(pixel, {26, 26, 26, 255});
}
bool black(RgbaImage::Pixel pixel) {
    return std::max({pixel.red, pixel.green, pixel.blue}) < 10;
}
bool white(RgbaImage::Pixel pixel) {
    return std::min({pixel.red, pixel.green, pixel.blue}) > 200;
}
// A row's title: black text on the white row.
bool titleInk(RgbaImage::Pixel pixel) {
    return std::max({pixel.red, pixel.green, pixel.blue}) < 90;
}
// A row's value: grey text with a touch of blue, which the title's black edges lack.
bool valueInk(RgbaImage::Pixel pixel) {
    return pixel.red < 200 && pixel.blue - pixel.red >= 3;
}

// The leftmost and rightmost columns of the box with pixels that pass the test (-1 for none).
std::pair<int, int> inkColumns(const RgbaImage &image, Box box, bool (*test)(RgbaImage::Pixel)) {
    int left = -1, right = -1;
    for (int x = box.left; x < box.right(); ++x) {
        for (int y = box.top; y < box.bottom(); ++y) {
            if (test(image.pixel(x, y))) {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

class InstrumentBarsAndTurnsTest : public InstrumentProgramFixture {
protected:
    int run(const std::string &script, const std::vector<std::string> &options) {
        return testsupport::runProgram(headlessArguments(script, options));
    }

    // The width the text takes in the window's face.
    static double textWidth(const std::string &text, float size,
                            platform::ui::FontWeight weight = platform::ui::FontWeight::regular) {
        return platform::ui::measureText(text, size, weight).width;
    }

    // A sensor tab's navigation bar at the window's top, 320 points wide: the 20-point gear in
    // the middle of the left button's 44 points, the title in bold centred on the bar and as
    // wide as its text, and the full-screen toggle at the right end.
    static void expectBarShowsGearTitleAndToggle(const RgbaImage &image, const std::string &title) {
        const int top = statusBar;
        const int bottom = statusBar + navigationBar;
        const auto bright = [](RgbaImage::Pixel pixel) { return isBright(pixel) || isTint(pixel); };
        const int button = int(platform::ui::NavigationController::minimumButtonWidth);
        EXPECT_GT(count(image, button / 2 - 10, top + 12, button / 2 + 10, bottom - 12, bright), 30)
            << "the gear";
        EXPECT_EQ(count(image, 0, top, button / 2 - 12, bottom, bright), 0);
        const double width =
            textWidth(title, platform::ui::BarView::titleSize, platform::ui::FontWeight::bold);
        const auto [left, right] =
            inkColumns(image, {button, top, 320 - 2 * button, navigationBar},
                       [](RgbaImage::Pixel pixel) { return isBright(pixel); });
        EXPECT_NEAR(right - left, width, inkInsideAdvance) << "the title whole";
        EXPECT_NEAR((left + right) / 2.0, 160, 3) << "the title centred";
        EXPECT_GT(count(image, 320 - 40, top, 320, bottom, bright), 30) << "the toggle";
    }

    // The tab bar of a window width wide and height high with three tabs, the one selected in
    // the tint: each tab's picture and title inside its third, nothing on the borders between.
    static void expectTabsInsideTheirThirds(const RgbaImage &image, int selected) {
        const int width = image.width();
        const int top = image.height() - tabBar;
        const int third = width / 3;
        for (int tab = 0; tab < 3; ++tab) {
            SCOPED_TRACE("tab " + std::to_string(tab));
            const int centre = tab * third + third / 2;
            // The 30-point picture, 4 points below the bar's top.
            const Box picture{centre - 15, top + 4, 30, 30};
            EXPECT_GT(count(image, picture.left, picture.top, picture.right(), picture.bottom(),
                            [](RgbaImage::Pixel pixel) { return isBright(pixel); }),
                      40);
            EXPECT_EQ(count(image, picture.left, picture.top, picture.right(), picture.bottom(),
                            [](RgbaImage::Pixel pixel) { return isTint(pixel); }) > 40,
                      tab == selected);
            // The title below it.
            EXPECT_GT(count(image, tab * third, top + 34, (tab + 1) * third, image.height(),
                            [](RgbaImage::Pixel pixel) { return isBright(pixel); }),
                      15);
            if (tab > 0) {
                EXPECT_EQ(count(image, tab * third - 2, top, tab * third + 2, image.height(),
                                [](RgbaImage::Pixel pixel) { return isBright(pixel); }),
                          0)
                    << "the border before the tab";
            }
        }
    }
};

// In German on the phone: the navigation bar shows the gear, the tab's title "Magnetfeld" in the
// middle and the full-screen toggle; the settings row of the accelerometer source shows its
// title and its value whole, and a screen pushed from the settings leads back in German.
TEST_F(InstrumentBarsAndTurnsTest, GermanTextStaysInsideItsPlaces) {
    testsupport::ScopedEnvironment german{{"LANGUAGE", "de"}, {"LANG", "de_DE.UTF-8"}};
    ASSERT_EQ(run("wait 0.5\n" + screenshotLine("tabs.png") +
                      "tap 40 42\n"
                      "wait 1\n" +
                      screenshotLine("settings.png") +
                      "# the recommendation screen\n"
                      "tap 160 392\n"
                      "wait 1\n" +
                      screenshotLine("recommend.png"),
                  {"--source", "simulated", "--idiom", "phone"}),
              0);

    const RgbaImage tabs = screenshot("tabs.png");
    const Box navigation{0, statusBar, 320, navigationBar};
    const Box tabsBar{0, 480 - tabBar, 320, tabBar};
    EXPECT_TRUE(testsupport::matchesReference(cropped(tabs, navigation), references,
                                              "german-navigation-bar.png"));
    EXPECT_TRUE(
        testsupport::matchesReference(cropped(tabs, tabsBar), references, "german-tab-bar.png"));
    expectBarShowsGearTitleAndToggle(tabs, "Magnetfeld");
    expectTabsInsideTheirThirds(tabs, 0);

    const RgbaImage settings = screenshot("settings.png");
    EXPECT_TRUE(
        testsupport::matchesReference(cropped(settings, {0, statusBar, 320, 480 - statusBar}),
                                      references, "german-settings.png"));
    // The row of the accelerometer source: its title and its value each as wide as the whole
    // text, the title's ink ending well before the value's begins.
    const Box row{0, 256, 320, 24};
    const auto [titleLeft, titleRight] = inkColumns(settings, row, titleInk);
    const auto [valueLeft, valueRight] = inkColumns(
        settings, {0, row.top, 320 - int(platform::ui::TableViewCell::accessoryWidth), row.height},
        valueInk);
    ASSERT_GE(titleLeft, int(platform::ui::TableViewCell::textInset) - 1);
    ASSERT_GT(valueLeft, 0);
    EXPECT_LT(titleRight + int(platform::ui::TableViewCell::valueGap), valueLeft);
    EXPECT_NEAR(titleRight - titleLeft, textWidth("Beschleunigung", 17), inkInsideAdvance)
        << "the title whole";
    EXPECT_NEAR(valueRight - valueLeft, textWidth("Sensor", 17), inkInsideAdvance)
        << "the value whole";
    // Under that row its section's footer, two lines of 13-point text in 8-point margins, then
    // the next section's 38-point header: the next row's white begins right after them.
    const int rowEnd = firstLineAt(settings, row.top, false);
    const int footerLines = 2;
    const double gap =
        footerLines * platform::ui::lineHeight(13, platform::ui::FontWeight::regular) + 16 + 38;
    EXPECT_NEAR(firstLineAt(settings, rowEnd, true), rowEnd + gap, 1);

    // The recommendation screen's bar: "Empfehlen" in the middle, and at the left the way back
    // to the settings in German, as wide as its text.
    const RgbaImage recommend = screenshot("recommend.png");
    EXPECT_TRUE(testsupport::matchesReference(cropped(recommend, navigation), references,
                                              "german-back-button.png"));
    const std::string back =
        textWidth("< Einstellungen", 15) + 16 <= 320.0 / 3 ? "< Einstellungen" : "< Zurück";
    const auto [backLeft, backRight] =
        inkColumns(recommend, {0, statusBar, 110, navigationBar},
                   [](RgbaImage::Pixel pixel) { return isBright(pixel) || isTint(pixel); });
    EXPECT_NEAR(backRight - backLeft, textWidth(back, 15), inkInsideAdvance) << back;
}

// On the phone, in English: the tab's title "Magnetic Field" between the gear and the toggle.
TEST_F(InstrumentBarsAndTurnsTest, ThePhonesBarShowsTheTabsTitleBetweenItsButtons) {
    ASSERT_EQ(run("wait 0.5\n" + screenshotLine("tabs.png"),
                  {"--source", "simulated", "--idiom", "phone", "--tab", "0"}),
              0);
    const RgbaImage tabs = screenshot("tabs.png");
    EXPECT_TRUE(testsupport::matchesReference(cropped(tabs, {0, statusBar, 320, navigationBar}),
                                              references, "phone-navigation-bar.png"));
    expectBarShowsGearTitleAndToggle(tabs, "Magnetic Field");
}

// At 240 x 320 the tab titles shrink into their thirds; the manual's navigation bar shows the
// refresh button's glyph at its right end.
TEST_F(InstrumentBarsAndTurnsTest, ANarrowWindowKeepsTabTitlesApartAndShowsTheRefreshButton) {
    ASSERT_EQ(run("wait 1\nwait 60 until loaded\n" + screenshotLine("manual.png"),
                  {"--source", "simulated", "--size", "240x320", "--tab", "2"}),
              0);
    const RgbaImage manual = screenshot("manual.png");
    ASSERT_EQ(manual.width(), 240);
    const Box navigation{0, statusBar, 240, navigationBar};
    EXPECT_TRUE(testsupport::matchesReference(cropped(manual, navigation), references,
                                              "manual-navigation-bar.png"));
    EXPECT_TRUE(testsupport::matchesReference(cropped(manual, {0, 320 - tabBar, 240, tabBar}),
                                              references, "narrow-tab-bar.png"));
    // The 20-point glyph in the right button's place, as wide as the glyph and its padding.
    const int glyphPlace = 20 + 2 * int(platform::ui::NavigationController::buttonPadding);
    EXPECT_GT(count(manual, 240 - glyphPlace, statusBar, 240, statusBar + navigationBar,
                    [](RgbaImage::Pixel pixel) { return isBright(pixel); }),
              30);
    expectTabsInsideTheirThirds(manual, 2);
}

// With the orientation lock off, the device turned on its left side and then its right turns
// the whole interface inside the upright window: the status bar along the side where the
// interface's top now is, the navigation bar beside it, the tab bar along the opposite side and
// the instrument's ground over all the rest.
TEST_F(InstrumentBarsAndTurnsTest, TurningTheDeviceTurnsTheWholeInterface) {
    // Still readings for the recording's first half minute, so that the needle stays put.
    ASSERT_EQ(run("wait 0.5\n"
                  "# the settings: the orientation lock off\n"
                  "tap 40 42\n"
                  "wait 1\n"
                  "tap 280 168\n"
                  "wait 0.5\n"
                  "tap 40 42\n"
                  "wait 1\n" +
                      screenshotLine("portrait.png") +
                      "rotate landscape-left\n"
                      "wait 1\n" +
                      screenshotLine("landscape-left.png") +
                      "rotate landscape-right\n"
                      "wait 1\n" +
                      screenshotLine("landscape-right.png"),
                  {"--source", "replay:" VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec"}),
              0);
    // Where the layout puts each part in the 320 x 480 window.
    const struct {
        const char *name;
        Box statusBar, navigationBar, tabBar, content;
    } turns[] = {
        {"portrait",
         {0, 0, 320, statusBar},
         {0, statusBar, 320, navigationBar},
         {0, 480 - tabBar, 320, tabBar},
         {0, statusBar + navigationBar, 320, 480 - statusBar - navigationBar - tabBar}},
        {"landscape-left",
         {320 - statusBar, 0, statusBar, 480},
         {320 - statusBar - navigationBar, 0, navigationBar, 480},
         {0, 0, tabBar, 480},
         {tabBar, 0, 320 - statusBar - navigationBar - tabBar, 480}},
        {"landscape-right",
         {0, 0, statusBar, 480},
         {statusBar, 0, navigationBar, 480},
         {320 - tabBar, 0, tabBar, 480},
         {statusBar + navigationBar, 0, 320 - statusBar - navigationBar - tabBar, 480}},
    };
    for (const auto &turn : turns) {
        SCOPED_TRACE(turn.name);
        const RgbaImage frame = screenshot(std::string(turn.name) + ".png");
        ASSERT_EQ(frame.width(), 320);
        ASSERT_EQ(frame.height(), 480);
        // The bars, compared whole but for the instrument and the clock in the status bar's
        // middle.
        const Box clock =
            turn.statusBar.width > turn.statusBar.height
                ? Box{turn.statusBar.left + 110, turn.statusBar.top, 100, turn.statusBar.height}
                : Box{turn.statusBar.left, turn.statusBar.top + 190, turn.statusBar.width, 100};
        EXPECT_TRUE(testsupport::matchesReference(withoutLiveParts(frame, {turn.content, clock}),
                                                  references, std::string(turn.name) + ".png"));
        auto share = [&frame](Box box, bool (*test)(RgbaImage::Pixel)) {
            return double(count(frame, box.left, box.top, box.right(), box.bottom(), test)) /
                   (box.width * box.height);
        };
        // The status bar's black strip with the white clock in it.
        EXPECT_GT(share(turn.statusBar, black), 0.8);
        EXPECT_GT(count(frame, turn.statusBar.left, turn.statusBar.top, turn.statusBar.right(),
                        turn.statusBar.bottom(), white),
                  20);
        // The bars' ground, under their titles and pictures.
        EXPECT_GT(share(turn.navigationBar, barGround), 0.7);
        EXPECT_GT(share(turn.tabBar, barGround), 0.6);
        // The instrument's ground reaches every edge of the content area, and nothing of the
        // bars or the black behind them shows there.
        EXPECT_LT(share(turn.content, black), 0.01);
        EXPECT_LT(share(turn.content, barGround), 0.01);
        for (const auto &[x, y] :
             {std::pair{turn.content.left + 1, turn.content.top + 1},
              std::pair{turn.content.right() - 2, turn.content.bottom() - 2}}) {
            EXPECT_FALSE(black(frame.pixel(x, y))) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace delegatetest
