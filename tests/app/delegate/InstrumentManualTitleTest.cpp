// The manual's navigation title at window widths where the share of the bar its place takes,
// times the bar's width, lands a rounding step short of the title's width (700 and 900 points),
// and at widths beside them: the whole word shows, never shortened with an ellipsis. What the
// headless run draws is compared with the font's own drawing of the word and of its shortening.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/FaceRendering.h"

#include "platform/ui/InterfaceFace.h"

#include <gtest/gtest.h>

#include <string>

namespace delegatetest {
namespace {

using platform::ui::fontFile;
using platform::ui::FontWeight;
using testsupport::bestMatch;
using testsupport::inkOf;
using testsupport::renderLine;

class InstrumentManualTitleTest : public InstrumentProgramFixture {};

TEST_F(InstrumentManualTitleTest, TheTitleShowsWholeAtEveryWidth) {
    const char *bold = fontFile(FontWeight::bold);
    const testsupport::InkMask whole = renderLine(bold, 15, "Manual");
    const testsupport::InkMask shortened = renderLine(bold, 15, "Manu\u2026");
    for (const int width : {699, 700, 701, 880, 900, 920}) {
        SCOPED_TRACE(width);
        const std::string name = "manual-" + std::to_string(width) + ".png";
        ASSERT_EQ(
            testsupport::runProgram(headlessArguments(
                "wait 0.3\n" + screenshotLine(name),
                {"--source", "simulated", "--tab", "2", "--size", std::to_string(width) + "x400"})),
            0);
        const RgbaImage image = screenshot(name);
        ASSERT_EQ(image.width(), width);
        // The navigation bar's middle third, below the status bar.
        const testsupport::InkMask title = inkOf(image, width / 3, 20, width / 3, 44);
        const double asWhole = bestMatch(title, whole);
        const double asShortened = bestMatch(title, shortened);
        EXPECT_GT(asWhole, 0.95) << "\"Manual\" shows";
        EXPECT_GT(asWhole, asShortened + 0.05) << "rather than \"Manu…\" (" << asShortened << ")";
    }
}

} // namespace
} // namespace delegatetest
