// Ordinary pages as a product's manual, as someone writing a manual with the style sheets and
// page generators people use would give them (tests/data/ordinary-pages: real pages and sheets
// from Debian's packages): each shows with no alert, its page drawn as its style says, within
// the program's memory. These are pages that guesses at a page's cost once refused.
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

using testsupport::contentsOf;

namespace delegatetest {
namespace {

using platform::RgbaImage;

const std::filesystem::path pages = VORLUND_SOURCE_DIR "/tests/data/ordinary-pages";

// A page may take this much memory beyond the program with its own manual.
constexpr long pageAllowanceKiB = 400L * 1024;
// What AddressSanitizer's runtime keeps of freed blocks to catch their use: its quarantine (its
// default size on 64-bit Linux). The program's peak holds it, and the blocks the quarantine has
// let go stay with their size, as much again at most. How full it is when a page comes follows
// the machine's pace, not the page: the frames drawn while the page's trial runs fill it (Mesa's
// scene blocks, about 30 MB a second), so that Node's fs.html measured 574 MB with its trial
// answering at once, 679 MB with it 4 s late and 761 MB 40 s late, and 250 MB however late
// without the quarantine.
constexpr long quarantineKiB = testsupport::addressSanitizedBuild ? 256L * 1024 : 0;

// The text with every occurrence of one piece replaced.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The lines of a page made here: 600 of them, each in the element given.
std::string lines(const std::string &element, const std::string &text) {
    std::string made;
    for (int line = 0; line < 600; ++line) {
        made += "<" + element + ">" + text + " " + std::to_string(line) + ", one line</" + element +
                ">\n";
    }
    return made;
}

// The style sheets Node's pages link, beside them as the pages name them.
InstrumentManualRunFixture::Files nodeStyleSheets() {
    return {{"assets/style.css", contentsOf(pages / "node/assets/style.css")},
            {"assets/hljs.css", contentsOf(pages / "node/assets/hljs.css")}};
}

struct OrdinaryPage {
    const char *name;
    std::string html;
    InstrumentManualRunFixture::Files files;
    // What of the page's style must show in its frame below the navigation bar.
    const char *probe;
    std::function<bool(const RgbaImage &)> shows;
};

class InstrumentOrdinaryManualTest : public testing::Test, protected InstrumentManualRunFixture {
protected:
    // The pixels of the page's area, below the navigation bar and above the tab bar, that pass.
    static int inPage(const RgbaImage &image, const std::function<bool(RgbaImage::Pixel)> &test,
                      int right = 320) {
        return count(image, 0, 64, right, 430, test);
    }
    static std::function<bool(RgbaImage::Pixel)> colour(int red, int green, int blue) {
        return [=](RgbaImage::Pixel pixel) {
            return std::abs(pixel.red - red) <= 8 && std::abs(pixel.green - green) <= 8 &&
                   std::abs(pixel.blue - blue) <= 8;
        };
    }
    static bool ink(RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 100;
    }
};

TEST_F(InstrumentOrdinaryManualTest, EachPageShowsWithNoAlert) {
    const std::string bootstrap = contentsOf(pages / "bootstrap5/bootstrap.css");
    const std::string rust = contentsOf(pages / "rust/std-index.html");
    InstrumentManualRunFixture::Files rustSheets;
    for (const char *sheet : {"normalize", "rustdoc", "light", "ayu", "dark"}) {
        const std::string name = std::string(sheet) + "1.63.0.css";
        rustSheets.emplace_back(name, contentsOf(pages / "rust" / name));
    }
    InstrumentManualRunFixture::Files rustSheetsAndNoscript = rustSheets;
    rustSheetsAndNoscript.emplace_back("noscript1.63.0.css",
                                       contentsOf(pages / "rust/noscript1.63.0.css"));
    const InstrumentManualRunFixture::Files nodeSheets = nodeStyleSheets();
    const auto link = [](const char *sheet) {
        return std::string("<link rel=\"stylesheet\" href=\"") + sheet + "\">";
    };
    const OrdinaryPage cases[] = {
        {"600 list items, their sheet the clearfix rule alone",
         link("clearfix.css") + "<ul>" + lines("li", "Item") + "</ul>",
         {{"clearfix.css", ".clearfix:after { content: \"\"; display: table; clear: both; }"}},
         "the items' discs, in the list's margin",
         [](const RgbaImage &frame) { return inPage(frame, ink, 40) > 100; }},
        {"Bootstrap 5's sheet and 600 one-line paragraphs",
         link("bootstrap.css") + lines("p", "Paragraph"),
         {{"bootstrap.css", bootstrap}},
         "text from the page's edge: the sheet's body has no margin",
         [](const RgbaImage &frame) { return inPage(frame, ink, 4) > 20; }},
        {"docutils' FAQ with Bootstrap 5's sheet",
         replaced(contentsOf(pages / "docutils/FAQ.html"), "css/html4css1.css", "bootstrap.css"),
         {{"bootstrap.css", bootstrap}},
         "the sheet's blue of links",
         [](const RgbaImage &frame) { return inPage(frame, colour(13, 110, 253)) > 200; }},
        {"Rust's standard library index with its sheets",
         replaced(replaced(rust, "<link rel=\"stylesheet\" href=\"../noscript1.63.0.css\">", ""),
                  "../", ""),
         rustSheets, "text", [](const RgbaImage &frame) { return inPage(frame, ink) > 500; }},
        {"Rust's standard library index with its sheets and its noscript sheet",
         replaced(rust, "../", ""), rustSheetsAndNoscript, "text",
         [](const RgbaImage &frame) { return inPage(frame, ink) > 500; }},
        {"libXi's manual",
         contentsOf(pages / "libxi/inputlib.html"),
         {},
         "text",
         [](const RgbaImage &frame) { return inPage(frame, ink) > 500; }},
        {"nettle's manual",
         contentsOf(pages / "nettle/nettle.html"),
         {},
         "text",
         [](const RgbaImage &frame) { return inPage(frame, ink) > 500; }},
        {"Node's buffer.html", contentsOf(pages / "node/buffer.html"), nodeSheets, "text",
         [](const RgbaImage &frame) { return inPage(frame, ink) > 500; }},
        {"Node's fs.html", contentsOf(pages / "node/fs.html"), nodeSheets, "text",
         [](const RgbaImage &frame) { return inPage(frame, ink) > 500; }},
    };
    const testsupport::MeasuredRun own = showManual("");
    ASSERT_EQ(own.status, 0);
    const long limitKiB =
        std::max(512L * 1024, own.maximumResidentKiB + pageAllowanceKiB) + 2 * quarantineKiB;
    for (const OrdinaryPage &page : cases) {
        SCOPED_TRACE(page.name);
        const testsupport::MeasuredRun run = showManual(page.html, page.files);
        ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
        // ThreadSanitizer's runtime keeps its own shadow of every block, unbounded by the page:
        // there the memory is not the program's to check.
        if (!testsupport::threadSanitizedBuild) {
            EXPECT_LT(run.maximumResidentKiB, limitKiB);
        }
        const RgbaImage shown = picture(frame());
        // The sanitizers' runtimes make the program several times slower, a page and the
        // reference page the trial's bound is counted in each by a factor of its own: a page may
        // be refused for its time under them. That every page shows is the plain build's to
        // check.
        if (testsupport::sanitizedBuild && showsAlert(shown)) {
            std::cout << "refused at the sanitizers' pace: " << page.name << "\n";
            continue;
        }
        EXPECT_FALSE(showsAlert(shown)) << loggedLines;
        EXPECT_TRUE(page.shows(shown)) << page.probe;
    }
}

// The largest ordinary page of the tests on a machine several times slower than this one: the
// page trial's program run under valgrind's tool that only translates and runs the code, which
// takes three to six times the processor time for litehtml's work (the page's and the
// reference page's alike). The page shows, as it shows here: its trial's bound follows the
// machine's pace.
TEST_F(InstrumentOrdinaryManualTest, TheLargestPageShowsOnAMachineSeveralTimesSlower) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "valgrind runs no program the sanitizers built";
    }
    const std::string valgrind = testsupport::findOnPath("valgrind");
    if (!std::filesystem::exists(valgrind)) {
        GTEST_SKIP() << "NOT RUN: no valgrind (Debian's valgrind)";
    }
    const std::filesystem::path trial =
        std::filesystem::path(INSTRUMENT_PROGRAM).parent_path() / "web-page-trial";
    const std::filesystem::path program = programBeside(
        "#!/bin/sh\nexec " + valgrind + " -q --tool=none " + trial.string() + " \"$@\"\n");
    const testsupport::MeasuredRun run =
        showManual(contentsOf(pages / "node/fs.html"), nodeStyleSheets(), program);
    ASSERT_EQ(run.status, 0) << "after " << run.seconds << " s";
    const RgbaImage shown = picture(frame());
    EXPECT_FALSE(showsAlert(shown)) << loggedLines;
    EXPECT_GT(inPage(shown, ink), 500) << "text";
    EXPECT_EQ(loggedLinesWith("index.html passed its trial"), 1) << loggedLines;
}

} // namespace
} // namespace delegatetest
