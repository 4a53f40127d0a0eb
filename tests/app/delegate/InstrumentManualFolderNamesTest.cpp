// The manual's tab of the instrument program over copies of the magnetometer bundle in folders
// whose names hold what an address gives a meaning of its own (a space, "#", "?", "%", a byte
// that is not UTF-8, and "é", "[]", "'"), with the user's folders and the screenshots there too.
// The manual is a page of the test's own in the bundle's manual folder, with the manual's style
// sheet and picture: it shows, a link to a place on it scrolls there, and a link to the second
// page loads it, each picture as in the same run from a folder of plain letters.
#include "tests/app/delegate/InstrumentProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace delegatetest {
namespace {

namespace fs = std::filesystem;

class InstrumentManualFolderNamesTest : public InstrumentProgramFixture {
protected:
    // The page below the navigation bar (64 points down), then: the title in the manual's style,
    // the needle picture (120 x 80) and a yellow link to the green place far below, whose magenta
    // link leads to the manual's page of modes.
    static constexpr const char *page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="stylesheet" href="style.css"></head>
<body>
<div class="title"><h1>Folders</h1></div>
<img src="needle.png" width="120" height="80">
<a href="#end" style="display:block;height:60px;background-color:#ffff00">To the end</a>
<div style="height:1500px"></div>
<div id="end" style="height:600px;background-color:#00c000">
<a href="modes.html" style="display:block;height:80px;background-color:#ff00ff">Modes</a></div>
</body></html>
)";

    // The page as it arrives, the yellow link tapped (the green place at the view's top), then its
    // magenta link (the page of modes loaded).
    static constexpr const char *script = "wait 60 until loaded\n"
                                          "screenshot index.png\n"
                                          "tap 160 220\n"
                                          "wait 0.5\n"
                                          "screenshot end.png\n"
                                          "tap 160 100\n"
                                          "wait 0.5\n"
                                          "wait 60 until loaded\n"
                                          "screenshot modes.png\n";
    static constexpr const char *shots[] = {"index.png", "end.png", "modes.png"};

    static bool isTitleStrip(RgbaImage::Pixel pixel) {
        return testsupport::closeTo(pixel, {0x20, 0x3c, 0x64, 255});
    }

    struct Run {
        std::string name;
        fs::path place;
        testsupport::ProgramEnd end;
    };

    // The bundle, the user's home and the script in the folder of that name; the screenshots
    // go there by --output-dir.
    Run prepare(const std::string &name) {
        Run run{name, folder.path() / name, {}};
        fs::create_directories(run.place);
        fs::copy(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", run.place / "bundle",
                 fs::copy_options::recursive);
        std::ofstream(run.place / "bundle/manual/index.html") << page;
        std::ofstream(run.place / "script") << script;
        return run;
    }
    static std::vector<std::string> command(const Run &run) {
        return withHome(run.place / "home",
                        {INSTRUMENT_PROGRAM, "--bundle", (run.place / "bundle").string(),
                         "--headless", "--tab", "2", "--source", "simulated", "--script",
                         (run.place / "script").string(), "--output-dir", run.place.string()});
    }
};

TEST_F(InstrumentManualFolderNamesTest, TheManualAndItsLinksWorkWhateverTheFolderIsCalled) {
    // "résumé" in Latin-1: bytes that are not UTF-8.
    const std::vector<std::string> names = {"plain", "a b",          "a#b",        "a?b",
                                            "a%b",   "r\xE9sum\xE9", "\xC3\xA9[]'"};
    std::vector<Run> runs;
    for (const std::string &name : names) {
        runs.push_back(prepare(name));
    }
    // All at once: most of a run is the start and the software rendering.
    std::vector<std::thread> running;
    for (Run &run : runs) {
        running.emplace_back([&run] { run.end = testsupport::runProgramToEnd(command(run)); });
    }
    for (std::thread &thread : running) {
        thread.join();
    }

    // The run from the plain folder, as a user sees it.
    const Run &plain = runs.front();
    ASSERT_EQ(plain.end.status, 0) << plain.end.errors;
    const RgbaImage index = picture(plain.place / "index.png");
    EXPECT_TRUE(isTitleStrip(index.pixel(300, 70))) << "the style sheet";
    const auto needleBlue = [](RgbaImage::Pixel pixel) {
        return pixel.blue > 150 && pixel.red < 100 && pixel.green < 140;
    };
    EXPECT_GT(count(index, 0, 106, 120, 186, needleBlue), 100) << "the picture";
    EXPECT_TRUE(testsupport::closeTo(index.pixel(300, 220), {255, 255, 0, 255})) << "the link";
    EXPECT_TRUE(testsupport::closeTo(index.pixel(300, 420), {255, 255, 255, 255}))
        << "no alert dims the page";
    const RgbaImage end = picture(plain.place / "end.png");
    EXPECT_TRUE(testsupport::closeTo(end.pixel(300, 100), {255, 0, 255, 255})) << "scrolled";
    EXPECT_TRUE(testsupport::closeTo(end.pixel(160, 300), {0, 192, 0, 255})) << "scrolled";
    const RgbaImage modes = picture(plain.place / "modes.png");
    EXPECT_TRUE(isTitleStrip(modes.pixel(300, 70))) << "the page of modes";
    const auto hudDark = [](RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 60;
    };
    EXPECT_GT(count(modes, 12, 305, 110, 400, hudDark), 3000) << "its picture";

    for (const Run &run : runs) {
        SCOPED_TRACE(run.name);
        EXPECT_EQ(run.end.status, 0) << run.end.errors;
        for (const char *shot : shots) {
            const auto difference =
                testsupport::firstDifference(belowStatusBar(picture(run.place / shot)),
                                             belowStatusBar(picture(plain.place / shot)));
            EXPECT_FALSE(difference)
                << shot << " differs at " << difference->first << ", " << difference->second + 20;
        }
        EXPECT_TRUE(
            fs::is_regular_file(run.place / "home/config/org.example.zelvora/UserDefaults.plist"))
            << "the settings saved";
    }
}

} // namespace
} // namespace delegatetest
