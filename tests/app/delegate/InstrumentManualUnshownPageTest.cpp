// A manual's link to a page that does not show, followed as a user follows it in the instrument
// program: a page that is not there, one larger than a page may be, one its trial refuses. The
// tab's alert says why; once it is dismissed the page is as it was, nothing of the alert written
// on it, its links working, the refresh button loads that page, not the one that did not show,
// and the tab left and chosen again shows it still.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace delegatetest {
namespace {

using platform::RgbaImage;

// The index's blocks from its top, each of its own colour, the links' text in their block's:
// the link to the page that does not show, the link to the other page, then a plain block. The
// alert's words, when they stayed on a page, were written over the first 140 points of it.
constexpr int indexLinkHeight = 40, blockHeight = 120;
const std::string unshownColour = "rgb(240,16,0)", otherColour = "rgb(240,120,0)",
                  blockColour = "rgb(192,224,255)", otherPageColour = "rgb(0,160,0)";

std::string linkBlock(const std::string &address, const std::string &colour) {
    return "<a href=\"" + address +
           "\" style=\"display:block;height:" + std::to_string(indexLinkHeight) +
           "px;background-color:" + colour + ";color:" + colour + "\">link</a>";
}

class InstrumentManualUnshownPageTest : public testing::Test, protected InstrumentManualRunFixture {
protected:
    // Whether the index's blocks show as they are, nothing over them.
    static bool showsIndex(const RgbaImage &image) {
        const auto only = [&image](int top, int height, RgbaImage::Pixel colour) {
            return count(image, 0, manualViewTop + top, image.width(), manualViewTop + top + height,
                         [&](RgbaImage::Pixel pixel) {
                             return !testsupport::closeTo(pixel, colour);
                         }) == 0;
        };
        return image.height() > manualViewTop + 2 * indexLinkHeight + blockHeight &&
               only(0, indexLinkHeight, testsupport::pixelOf(0xf01000ff)) &&
               only(indexLinkHeight, indexLinkHeight, testsupport::pixelOf(0xf07800ff)) &&
               only(2 * indexLinkHeight, blockHeight, testsupport::pixelOf(0xc0e0ffff));
    }
    std::filesystem::path shot(const std::string &name) const { return folder.path() / name; }
};

TEST_F(InstrumentManualUnshownPageTest, TheLinkShowsTheAlertAndLeavesThePageAsItWas) {
    const struct {
        const char *name;
        // The page the first link leads to, beside the index (none: it is not there), and the
        // style sheet it links; what the log says of it.
        std::string page;
        std::string styleSheet;
        const char *logged;
    } cases[] = {
        {"a page that is not there", "", "", "unshown.html: No such file or directory"},
        {"a page larger than a mebibyte", "<p>" + testsupport::repeated("x ", 600'000) + "</p>", "",
         "The page is larger than 1048576 bytes."},
        // litehtml throws on a media query it cannot read where a stray brace comes before it.
        {"a page its trial refuses", "<link rel=stylesheet href=unshown.css><p>x</p>",
         "}p{} @media ( { p { color: red } }", "litehtml could not read it"},
    };
    const auto middleOfLink = [](int link) {
        return "160 " +
               std::to_string(manualViewTop + link * indexLinkHeight + indexLinkHeight / 2);
    };
    // Each tap on what the last screenshot showed; the alert's OK button, the refresh button in
    // the navigation bar, then the first tab and the manual's.
    const std::filesystem::path script = folder.path() / "script.txt";
    std::ofstream(script) << "wait 120 until loaded\n"
                          << "screenshot " << shot("index.png").string() << "\n"
                          << "tap " << middleOfLink(0) << "\n"
                          << "wait 120 until loaded\n"
                          << "screenshot " << shot("alert.png").string() << "\n"
                          << "tap 160 279\n"
                          << "screenshot " << shot("dismissed.png").string() << "\n"
                          << "tap 297 41\n"
                          << "wait 120 until loaded\n"
                          << "screenshot " << shot("refreshed.png").string() << "\n"
                          << "tap 53 455\n"
                          << "tap 266 455\n"
                          << "wait 120 until loaded\n"
                          << "screenshot " << shot("chosen-again.png").string() << "\n"
                          << "tap " << middleOfLink(1) << "\n"
                          << "wait 120 until loaded\n"
                          << "screenshot " << shot("other.png").string() << "\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Files files{{"other.html", "<html><body style=\"background-color:" + otherPageColour +
                                       "\"><p>Other</p></body></html>"}};
        if (!c.page.empty()) {
            files.emplace_back("unshown.html", c.page);
            files.emplace_back("unshown.css", c.styleSheet);
        }
        const std::filesystem::path bundle = writeManualBundle(
            "<html><body style=\"margin:0\">" + linkBlock("unshown.html", unshownColour) +
                linkBlock("other.html", otherColour) +
                "<div style=\"height:" + std::to_string(blockHeight) +
                "px;background-color:" + blockColour + "\"></div>" + "</body></html>",
            files);
        loggedLines.clear();
        ASSERT_EQ(testsupport::runMeasured({INSTRUMENT_PROGRAM, "--headless", "--bundle",
                                            bundle.string(), "--source", "simulated", "--tab", "2",
                                            "--script", script.string()},
                                           180, &loggedLines)
                      .status,
                  0)
            << loggedLines;

        ASSERT_TRUE(showsIndex(picture(shot("index.png"))));
        EXPECT_TRUE(showsAlert(picture(shot("alert.png"))));
        EXPECT_EQ(loggedLinesWith(c.logged), 1) << loggedLines;
        for (const char *name : {"dismissed.png", "refreshed.png", "chosen-again.png"}) {
            SCOPED_TRACE(name);
            const RgbaImage page = picture(shot(name));
            EXPECT_FALSE(showsAlert(page));
            EXPECT_TRUE(showsIndex(page)) << "the index as it was, nothing of the alert on it";
        }
        // The refresh loaded the index again, and did not try the other page again.
        EXPECT_EQ(loggedLinesWith("index.html passed its trial"), 2) << loggedLines;
        EXPECT_TRUE(testsupport::closeTo(picture(shot("other.png")).pixel(160, 300),
                                         testsupport::pixelOf(0x00a000ff)))
            << "the other page";
    }
}

} // namespace
} // namespace delegatetest
