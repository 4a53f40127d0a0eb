// The manual's links to places, followed as a user follows them: real clicks (xdotool) into the
// instrument program's real window, and what the window shows read back from the X server. The
// manual has two pages whose places are marked as the page generators people use mark them: ids
// with dots, brackets, colons, spaces, quotes and letters beyond ASCII, written in the link as
// they are or percent-encoded, and the empty anchors of older pages, on the page itself or on
// the other one. A click on each link shows its place at the top of the view (the last place as
// near as the page's end allows), and the place's link back shows the links again. A link that
// leaves the manual's folder shows the tab's alert over the page, which stays; a style sheet
// outside the folder is named once in the log, saying why it was not loaded.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealWindowChild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

// Xlib's macros last, after every header of the project.
#include "tests/support/XWindowOnScreen.h"

namespace delegatetest {
namespace {

using platform::RgbaImage;

// The phone's window: the page's view lies between the navigation bar and the tab bar.
constexpr int viewBottom = 431;
// Each link a block of its own colour, one below the other from the page's top.
constexpr int linkHeight = 22;
// A place: a band (its top border), then its own colour, with its link back inside.
constexpr int bandHeight = 4, placeHeight = 150;
// More page than the view shows, after each place but the last.
constexpr int stretchHeight = 500;
// Where the window is read across.
constexpr int probeX = 160;
// A start, and a page's load and trial, on a busy machine under a sanitizer.
constexpr double startsWithin = 120, showsWithin = 60;

struct Colour {
    int red, green, blue;
};

constexpr Colour band{255, 0, 255};
constexpr Colour back{255, 255, 0};
constexpr Colour outside{128, 0, 0};
Colour linkColour(int index) {
    return {240, 16 + 14 * index, 0};
}
Colour placeColour(int index) {
    return {0, 16 + 14 * index, 200};
}

std::string css(Colour colour) {
    std::ostringstream text;
    text << "rgb(" << colour.red << "," << colour.green << "," << colour.blue << ")";
    return text.str();
}

bool isColour(RgbaImage::Pixel pixel, Colour colour) {
    return std::abs(pixel.red - colour.red) <= 6 && std::abs(pixel.green - colour.green) <= 6 &&
           std::abs(pixel.blue - colour.blue) <= 6;
}

struct Place {
    const char *what;
    // The link's address as the page's HTML writes it.
    const char *link;
    // The start of the place's block: its id, or an empty anchor before it.
    const char *mark;
    bool onOtherPage;
};

// The other page's last place ends its page.
const Place places[] = {
    {"an id with dots", "#os.error", R"(<div id="os.error")", false},
    {"an id with brackets", "#equals(java.lang.Object)",
     R"html(<div id="equals(java.lang.Object)")html", false},
    {"an id with a colon", "#fn:1", R"(<div id="fn:1")", false},
    {"an id of a selector's signs", "#[x]>y+z~*", R"(<div id="[x]>y+z~*")", false},
    {"an id with a space, written as it is", "#two words", R"(<div id="two words")", false},
    {"an id with a space, percent-encoded", "#a%20b", R"(<div id="a b")", false},
    {"an id with quotes and a space", "#say &quot;it's&quot;", R"(<div id="say &quot;it's&quot;")",
     false},
    {"an id beyond ASCII, written as it is", "#\xC3\xA9quipe", "<div id=\"\xC3\xA9quipe\"", false},
    {"an id beyond ASCII, percent-encoded", "#%C3%A9t%C3%A9", "<div id=\"\xC3\xA9t\xC3\xA9\"",
     false},
    {"an empty anchor's name", "#Overview", R"(<a name="Overview"></a><div)", false},
    {"an id on the other page", "other.html#plain", R"(<div id="plain")", true},
    {"a percent-encoded id on the other page", "other.html#group__io.%5B1%5D",
     R"(<div id="group__io.[1]")", true},
    {"an empty anchor's id on the other page", "other.html#ga3c5e7",
     R"(<a class="anchor" id="ga3c5e7"></a><div)", true},
    {"the last place of the other page", "other.html#last", R"(<div id="last")", true},
};
constexpr int placeCount = static_cast<int>(std::size(places));

// The block of a link in its colour, its text in the same.
std::string linkBlock(const std::string &address, Colour colour, int height,
                      const std::string &more = "") {
    return "<a href=\"" + address + "\" style=\"display:block;height:" + std::to_string(height) +
           "px;background-color:" + css(colour) + ";color:" + css(colour) + more + "\">link</a>";
}

// The index (the links, the link that leaves the folder, then its places) and the other page
// (a link back, then its places).
std::pair<std::string, std::string> manualPages() {
    const std::string head = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                             "<body style=\"margin:0\">\n";
    const std::string stretch =
        "<div style=\"height:" + std::to_string(stretchHeight) + "px\"></div>\n";
    std::string index = head;
    std::string other = head + linkBlock("index.html", back, 30) + stretch;
    for (int place = 0; place < placeCount; ++place) {
        index += linkBlock(places[place].link, linkColour(place), linkHeight) + "\n";
    }
    index += linkBlock("../glossary.html", outside, linkHeight) + "\n" + stretch;
    for (int place = 0; place < placeCount; ++place) {
        std::string &page = places[place].onOtherPage ? other : index;
        page += std::string(places[place].mark) +
                " style=\"border-top:" + std::to_string(bandHeight) + "px solid " + css(band) +
                ";height:" + std::to_string(placeHeight) +
                "px;background-color:" + css(placeColour(place)) + "\">" +
                linkBlock("index.html", back, 30, ";margin-top:40px") + "</div>\n";
        if (place + 1 < placeCount) {
            page += stretch;
        }
    }
    return {index + "</body></html>\n", other + "</body></html>\n"};
}

class InstrumentManualPlacesTest : public testing::Test, protected InstrumentManualRunFixture {
protected:
    void SetUp() override {
        if (testsupport::isRealWindowChild() && testsupport::findOnPath("xdotool").empty()) {
            GTEST_SKIP() << "no xdotool";
        }
    }

    // The middle of the view's pixels of the colour; none when none shows.
    static std::optional<std::pair<int, int>> middleOf(const RgbaImage &image, Colour colour) {
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = manualViewTop; y < std::min(viewBottom, image.height()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isColour(image.pixel(x, y), colour)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return right < 0 ? std::nullopt
                         : std::optional(std::pair((left + right) / 2, (top + bottom) / 2));
    }
    // The index at its top: its first link at the view's top.
    static bool showsLinks(const RgbaImage &image) {
        return image.height() > viewBottom &&
               isColour(image.pixel(probeX, manualViewTop), linkColour(0)) &&
               isColour(image.pixel(probeX, manualViewTop + linkHeight - 1), linkColour(0));
    }
    // The place's band from the row down, not above it, and its colour below the band.
    static bool showsPlaceAt(const RgbaImage &image, int place, int row) {
        if (image.height() <= viewBottom) {
            return false;
        }
        for (int y = row; y < row + bandHeight; ++y) {
            if (!isColour(image.pixel(probeX, y), band)) {
                return false;
            }
        }
        return (row == manualViewTop || !isColour(image.pixel(probeX, row - 1), band)) &&
               isColour(image.pixel(probeX, row + bandHeight), placeColour(place));
    }
    // Where the view shows a place's band first, for the failure's message.
    static std::string whereBandShows(const RgbaImage &image) {
        for (int y = manualViewTop; y < std::min(viewBottom, image.height()); ++y) {
            if (isColour(image.pixel(probeX, y), band)) {
                return "a band at row " + std::to_string(y);
            }
        }
        return "no band in the view";
    }
};

TEST_F(InstrumentManualPlacesTest, EachLinkShowsItsPlaceAtTheTopOfTheView) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    const auto [index, other] = manualPages();
    const std::filesystem::path bundle = writeManualBundle(index, {{"other.html", other}});
    testsupport::BackgroundProgram running({INSTRUMENT_PROGRAM, "--bundle", bundle.string(),
                                            "--source", "simulated", "--tab", "2", "--seconds",
                                            "3600"});
    testsupport::XWindowOnScreen window;
    ASSERT_TRUE(window.connected());
    ASSERT_TRUE(window.find("Zelvora", running, startsWithin)) << "the program's window";
    RgbaImage shown = window.waitFor(startsWithin, showsLinks);
    ASSERT_TRUE(showsLinks(shown)) << "the manual's links";

    for (int place = 0; place < placeCount; ++place) {
        SCOPED_TRACE(places[place].what);
        const std::optional<std::pair<int, int>> link = middleOf(shown, linkColour(place));
        ASSERT_TRUE(link) << "the link in the view";
        window.click(link->first, link->second);
        // The last place ends the page: the page's end at the view's bottom.
        const int row =
            place + 1 < placeCount ? manualViewTop : viewBottom - bandHeight - placeHeight;
        shown = window.waitFor(
            showsWithin, [&](const RgbaImage &image) { return showsPlaceAt(image, place, row); });
        EXPECT_TRUE(showsPlaceAt(shown, place, row))
            << "its top at row " << row << "; the view shows " << whereBandShows(shown);
        // Back to the links, unless the click left them showing.
        if (!showsLinks(shown)) {
            const std::optional<std::pair<int, int>> way = middleOf(shown, back);
            ASSERT_TRUE(way) << "a link back in the view";
            window.click(way->first, way->second);
            shown = window.waitFor(showsWithin, showsLinks);
            ASSERT_TRUE(showsLinks(shown)) << "the links again";
        }
    }

    // Out of the manual's folder: the alert, over the page that stays.
    const std::optional<std::pair<int, int>> leaving = middleOf(shown, outside);
    ASSERT_TRUE(leaving) << "the link that leaves the folder";
    window.click(leaving->first, leaving->second);
    shown = window.waitFor(showsWithin, [this](const RgbaImage &image) {
        return image.height() > viewBottom && showsAlert(image);
    });
    EXPECT_TRUE(showsAlert(shown)) << "the tab's alert";
    EXPECT_TRUE(running.running());
}

class InstrumentManualOutsideSheetTest : public testing::Test,
                                         protected InstrumentManualRunFixture {};

TEST_F(InstrumentManualOutsideSheetTest, ASheetOutsideTheFolderIsNamedOnceInTheLogWithWhy) {
    const testsupport::MeasuredRun run =
        showManual("<link rel=\"stylesheet\" href=\"../_static/x.css\"><p>Text</p>",
                   {{"../_static/x.css", "p { color: red }"}});
    ASSERT_EQ(run.status, 0) << loggedLines;
    std::istringstream lines(loggedLines);
    std::string naming;
    int namings = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("_static/x.css") != std::string::npos) {
            naming = line;
            ++namings;
        }
    }
    EXPECT_EQ(namings, 1) << loggedLines;
    EXPECT_NE(naming.find("outside"), std::string::npos) << naming;
    EXPECT_FALSE(showsAlert(picture(frame()))) << "the page shows";
}

} // namespace
} // namespace delegatetest
