// A link to a row of a long table in the manual, tapped headless as a user taps it: the view
// shows the row at its top, not the table's top, below the table's head drawn as a row of its
// own.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace delegatetest {
namespace {

// The link is the page's first block.
constexpr int tableLinkHeight = 40;
// A row: a line of text with the cells' padding.
constexpr int rowHeight = 18;

bool isRed(platform::RgbaImage::Pixel pixel) {
    return pixel.red > 200 && pixel.green < 60 && pixel.blue < 60;
}

class InstrumentManualTableRowTest : public testing::Test, protected InstrumentManualRunFixture {};

TEST_F(InstrumentManualTableRowTest, ALinkToARowShowsTheRowAtTheTopOfTheView) {
    // Sixty rows under a head; the fiftieth's cells red, the others white.
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                       "<body style=\"margin:0\">\n<a href=\"#r50\" style=\"display:block;height:" +
                       std::to_string(tableLinkHeight) +
                       "px;background-color:rgb(0,255,0)\">row 50</a>\n<p>Before the table.</p>\n"
                       "<table style=\"border-spacing:0\"><thead><tr><th>Row</th><th>Value</th>"
                       "</tr></thead>\n<tbody>\n";
    for (int row = 1; row <= 60; ++row) {
        const std::string cell =
            row == 50 ? "<td style=\"background-color:rgb(255,0,0)\">" : "<td>";
        page += "<tr id=\"r" + std::to_string(row) + "\">" + cell + "Row " + std::to_string(row) +
                "</td>" + cell + "x</td></tr>\n";
    }
    page += "</tbody></table>\n<div style=\"height:1000px\"></div>\n</body></html>\n";
    const std::filesystem::path bundle = writeManualBundle(page);
    const std::filesystem::path script = folder.path() / "script.txt";
    // The place is shown as the tap follows the link, before the next frame.
    std::ofstream(script) << "wait 120 until loaded\ntap 160 "
                          << manualViewTop + tableLinkHeight / 2 << "\nscreenshot "
                          << frame().string() << "\n";
    const testsupport::MeasuredRun run = testsupport::runMeasured(
        {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle.string(), "--source", "simulated",
         "--tab", "2", "--script", script.string()},
        180, &loggedLines);
    ASSERT_EQ(run.status, 0) << loggedLines;
    const platform::RgbaImage shown = picture(frame());
    // The row's red from the view's top down, as high as the row.
    EXPECT_GT(count(shown, 0, manualViewTop, 40, manualViewTop + 2, isRed), 60);
    EXPECT_GT(
        count(shown, 0, manualViewTop + rowHeight - 3, 40, manualViewTop + rowHeight - 1, isRed),
        60);
    EXPECT_EQ(count(shown, 0, manualViewTop + rowHeight + 1, 320, manualViewTop + 200, isRed), 0)
        << "one row of red";
}

} // namespace
} // namespace delegatetest
