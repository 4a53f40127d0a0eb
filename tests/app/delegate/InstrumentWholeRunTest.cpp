// Whole runs of the instrument program: each product from its own bundle, each tab, on a phone
// held upright and on a pad on its side, drawn headless for a fixed number of frames fed by the
// one-minute recording of tests/data (still for its first half minute, so every run sees the same
// readings). The last frame is compared with its reference in whole-runs/, and probed from the
// layout: the needle of the tab's instrument in the content area between the bars, the manual
// fetched from a local server, one title per tab in the tab bar. The same picture in every time
// zone, and however long the manual takes to load. Then the command line's errors.
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "tests/app/delegate/InstrumentManualRunFixture.h"
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/FileContents.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/RunsRefusedAtStart.h"
#include "tests/support/ServedProductBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using platform::RgbaImage;

const std::filesystem::path wholeRunReferences =
    VORLUND_SOURCE_DIR "/tests/app/delegate/whole-runs";
const std::string heldThenTurned = VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec";
const std::string withoutField = VORLUND_SOURCE_DIR "/tests/data/held-then-turned-no-field.rec";

// Enough frames for the needle to fade in and turn to the reading (half a second on the
// framework clock) and for the manual to load from the server.
constexpr int wholeRunFrames = 60;

// The bars around the content, in pixels (scale 1): the status bar and the navigation bar below
// it above, the tab bar below.
constexpr int contentTop =
    int(platform::ui::StatusBar::height + platform::ui::NavigationController::barHeight);
constexpr int tabBarHeight = int(platform::ui::TabBarController::barHeight);

enum class Shows { blueNeedle, redNeedle, manual };

struct Device {
    const char *name;
    std::vector<std::string> arguments;
    int width;
    int height;
};

struct WholeRun {
    const char *product; // the bundle's folder
    const char *tabName;
    int tab;
    Shows shows;
    int tabs;
    const std::string *recording;
    const Device *device;
};

const Device phone{"phone", {"--idiom", "phone"}, 320, 480};
const Device pad{"pad", {"--idiom", "pad", "--size", "1024x768"}, 1024, 768};

std::vector<WholeRun> wholeRuns() {
    struct Tab {
        const char *product;
        const char *tabName;
        int tab;
        Shows shows;
        int tabs;
    };
    const Tab tabs[] = {
        {"magnetometer", "field", 0, Shows::blueNeedle, 3},
        {"magnetometer", "acceleration", 1, Shows::redNeedle, 3},
        {"magnetometer", "manual", 2, Shows::manual, 3},
        {"acceleration", "acceleration", 0, Shows::redNeedle, 2},
        {"acceleration", "manual", 1, Shows::manual, 2},
    };
    std::vector<WholeRun> runs;
    for (const Device *device : {&phone, &pad}) {
        for (const Tab &tab : tabs) {
            runs.push_back(
                {tab.product, tab.tabName, tab.tab, tab.shows, tab.tabs, &heldThenTurned, device});
        }
    }
    // Without a magnetic field the magnetometer product has no magnetometer tab.
    runs.push_back(
        {"magnetometer", "without-field", 0, Shows::redNeedle, 2, &withoutField, &phone});
    return runs;
}

std::string referenceName(const WholeRun &run) {
    return std::string(run.product) + "-" + run.tabName + "-" + run.device->name + ".png";
}

void PrintTo(const WholeRun &run, std::ostream *stream) {
    *stream << referenceName(run);
}

bool blue(RgbaImage::Pixel pixel) {
    return pixel.blue > 100 && pixel.red < 60 && pixel.green < 60;
}
bool red(RgbaImage::Pixel pixel) {
    return pixel.red > 100 && pixel.green < 60 && pixel.blue < 60;
}
bool tint(RgbaImage::Pixel pixel) {
    return pixel.blue > 200 && pixel.red < 130;
}
bool bright(RgbaImage::Pixel pixel) {
    return std::max({pixel.red, pixel.green, pixel.blue}) > 150;
}

class InstrumentWholeRunTest : public testing::TestWithParam<WholeRun>,
                               protected delegatetest::InstrumentRunFixture {};

TEST_P(InstrumentWholeRunTest, TheLastFrameShowsTheTab) {
    const WholeRun &run = GetParam();
    const std::filesystem::path bundle = std::filesystem::path(VORLUND_BUNDLES_DIR) / run.product;
    // The manual comes from the local server; the instruments need no copy.
    std::optional<testsupport::ServedProductBundle> served;
    if (run.shows == Shows::manual) {
        served.emplace(bundle, folder.path() / "served");
    }
    std::vector<std::string> arguments{INSTRUMENT_PROGRAM,
                                       "--bundle",
                                       served ? served->path().string() : bundle.string(),
                                       "--source",
                                       "replay:" + *run.recording,
                                       "--tab",
                                       std::to_string(run.tab),
                                       "--frames",
                                       std::to_string(wholeRunFrames),
                                       "--output-dir",
                                       (folder.path() / "frames").string(),
                                       "--output",
                                       "last.png"};
    arguments.insert(arguments.end(), run.device->arguments.begin(), run.device->arguments.end());
    ASSERT_EQ(testsupport::runProgram(arguments), 0);

    const RgbaImage frame = picture(folder.path() / "frames" / "last.png");
    ASSERT_EQ(frame.width(), run.device->width);
    ASSERT_EQ(frame.height(), run.device->height);
    EXPECT_TRUE(testsupport::matchesReference(frame, wholeRunReferences, referenceName(run)));

    const int width = run.device->width;
    const int barTop = run.device->height - tabBarHeight;
    // The content between the bars: the instrument's needle, and no trace of the other one
    // (the manual's picture shows both).
    const int blues = count(frame, 0, contentTop, width, barTop, blue);
    const int reds = count(frame, 0, contentTop, width, barTop, red);
    switch (run.shows) {
    case Shows::blueNeedle:
        EXPECT_GT(blues, 200);
        EXPECT_EQ(reds, 0);
        break;
    case Shows::redNeedle:
        EXPECT_GT(reds, 200);
        EXPECT_EQ(blues, 0);
        break;
    case Shows::manual:
        // The style sheet's title band at the top of the content; the files from the server.
        EXPECT_TRUE(testsupport::closeTo(frame.pixel(width - 20, contentTop + 5),
                                         testsupport::pixelOf(0x203c64ff)));
        ASSERT_FALSE(served->requests().empty());
        EXPECT_EQ(served->requests().front(), "GET /manual/index.html 200");
        break;
    }

    // A title in the middle of each tab's share of the tab bar, and nothing between them; the
    // selected one (--tab) alone in the tint's blue.
    const int share = width / run.tabs;
    for (int tab = 0; tab < run.tabs; ++tab) {
        EXPECT_GT(count(frame, tab * share + share / 2 - 20, barTop, tab * share + share / 2 + 20,
                        run.device->height, bright),
                  20)
            << "tab " << tab;
        EXPECT_EQ(count(frame, tab * share, barTop, (tab + 1) * share, run.device->height, tint) >
                      20,
                  tab == run.tab)
            << "tab " << tab;
        if (tab > 0) {
            EXPECT_EQ(
                count(frame, tab * share - 3, barTop, tab * share + 3, run.device->height, bright),
                0)
                << "between tabs " << tab - 1 << " and " << tab;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTab, InstrumentWholeRunTest, testing::ValuesIn(wholeRuns()),
                         [](const testing::TestParamInfo<WholeRun> &info) {
                             std::string name = referenceName(info.param);
                             name = name.substr(0, name.size() - 4);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class InstrumentRepeatableRunTest : public testing::Test,
                                    protected delegatetest::InstrumentManualRunFixture {};

// A --frames run draws the same picture wherever it runs: the status bar's clock of the fixed
// start reads the same in every time zone (those of a quarter-hour offset included). Each run has
// a home of its own, so that no run starts from what an earlier one saved.
TEST_F(InstrumentRepeatableRunTest, EveryTimeZoneDrawsTheSamePicture) {
    const std::string zones[] = {"UTC", "Asia/Kathmandu", "America/New_York"};
    std::vector<std::string> pictures;
    for (const std::string &zone : zones) {
        std::string name = zone;
        std::replace(name.begin(), name.end(), '/', '-');
        const std::filesystem::path home = folder.path() / name;
        const std::filesystem::path output = home / "last.png";
        std::filesystem::create_directories(home);
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(withHome(
            home, {"TZ=" + zone, INSTRUMENT_PROGRAM, "--bundle",
                   std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--headless", "--frames",
                   "20", "--source", "replay:" + heldThenTurned, "--output", output.string()}));
        ASSERT_EQ(end.status, 0) << zone << ": " << end.errors;
        pictures.push_back(testsupport::contentsOf(output));
        ASSERT_FALSE(pictures.back().empty()) << zone;
    }
    for (std::size_t zone = 1; zone < pictures.size(); ++zone) {
        EXPECT_TRUE(pictures[zone] == pictures[0]) << zones[zone] << " draws another picture";
    }
}

// The manual's page loads in real time, on a thread and in a trial process of its own: however
// long that takes (here a trial that starts two seconds late, as on a machine busy with other
// work), a --frames run draws the picture of a run whose trial answers at once, the page shown.
TEST_F(InstrumentRepeatableRunTest, ASlowPageLoadDrawsWhatAFastOneDraws) {
    const std::filesystem::path trial =
        std::filesystem::path(INSTRUMENT_PROGRAM).parent_path() / "web-page-trial";
    const struct {
        const char *name;
        std::string program;
    } runs[] = {
        {"fast", INSTRUMENT_PROGRAM},
        {"slow", programBeside("#!/bin/sh\nsleep 2\nexec '" + trial.string() + "' \"$@\"\n")},
    };
    std::vector<std::string> pictures;
    for (const auto &run : runs) {
        const std::filesystem::path home = folder.path() / run.name;
        const std::filesystem::path output = home / "last.png";
        std::filesystem::create_directories(home);
        // The first frame may be drawn as the load starts, the second after it.
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(withHome(
            home, {run.program, "--bundle", std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
                   "--source", "replay:" + heldThenTurned, "--tab", "2", "--frames", "2",
                   "--output", output.string()}));
        ASSERT_EQ(end.status, 0) << run.name << ": " << end.errors;
        // The style sheet's title band at the top of the page.
        const RgbaImage frame = picture(output);
        EXPECT_TRUE(testsupport::closeTo(frame.pixel(frame.width() - 20, contentTop + 5),
                                         testsupport::pixelOf(0x203c64ff)))
            << run.name << ": the page is not shown";
        pictures.push_back(testsupport::contentsOf(output));
    }
    EXPECT_TRUE(pictures[1] == pictures[0]) << "the slow load draws another picture";
}

class InstrumentOptionsTest : public testing::Test, protected delegatetest::InstrumentRunFixture {
protected:
    // The program's exit status and what it printed; a run that does not end within a few
    // minutes is killed (status 137).
    std::pair<int, std::string> run(const std::vector<std::string> &arguments) {
        std::string command = "timeout -s KILL 240 " + testsupport::shellQuoted(INSTRUMENT_PROGRAM);
        for (const std::string &argument : arguments) {
            command += " " + testsupport::shellQuoted(argument);
        }
        const std::filesystem::path status = folder.path() / "status";
        const std::string printed = testsupport::commandOutput(command + " 2>&1; echo $? > " +
                                                               testsupport::shellQuoted(status));
        int code = -1;
        std::ifstream(status) >> code;
        return {code, printed};
    }

    const std::string magnetometer = std::string(VORLUND_BUNDLES_DIR) + "/magnetometer";
    const std::string acceleration = std::string(VORLUND_BUNDLES_DIR) + "/acceleration";
};

TEST_F(InstrumentOptionsTest, BadValuesEndTheRunWithAMessage) {
    std::ofstream(folder.path() / "plain-file") << "not a folder";
    const std::string replay = "replay:" + heldThenTurned;
    // Scripts that would never end, and one that would wait for a writer before the start.
    const std::string longWait = (folder.path() / "long-wait").string();
    std::ofstream(longWait) << "wait 1e300\n";
    const std::string longDrag = (folder.path() / "long-drag").string();
    std::ofstream(longDrag) << "wait 0.1\ndrag 10 10 100 100 1e300\n";
    const std::string fifo = (folder.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--tab", "x"}, "--tab needs a whole number from 0 to 100000, not \"x\""},
        {{"--tab", "-1"}, "--tab needs a whole number from 0 to 100000, not \"-1\""},
        {{"--tab", "1x"}, "--tab needs a whole number from 0 to 100000, not \"1x\""},
        {{"--frames", "0"}, "--frames needs a whole number from 1 to 100000, not \"0\""},
        {{"--frames", "2.5"}, "--frames needs a whole number from 1 to 100000, not \"2.5\""},
        {{"--frames", "99999999999"},
         "--frames needs a whole number from 1 to 100000, not \"99999999999\""},
        {{"--frames"}, "--frames needs a value"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--frames", "3", "--seconds", "1"}, "--frames and --seconds do not go together"},
        {{"--script", "x", "--frames", "3"}, "--frames and --script do not go together"},
        // Each value says what is wrong with it and what the option takes.
        {{"--scale", "1e308"}, "--scale needs a number from 1 to 4, not \"1e308\""},
        {{"--scale", "nan"}, "--scale needs a number from 1 to 4, not \"nan\""},
        {{"--scale", "0"}, "--scale needs a number from 1 to 4, not \"0\""},
        {{"--scale", "-1"}, "--scale needs a number from 1 to 4, not \"-1\""},
        {{"--size", "100000x100000"},
         "--size needs WxH, each a whole number from 1 to 4096, not \"100000x100000\""},
        {{"--size", "0x0"}, "--size needs WxH, each a whole number from 1 to 4096, not \"0x0\""},
        {{"--size", "-5x-5"},
         "--size needs WxH, each a whole number from 1 to 4096, not \"-5x-5\""},
        {{"--size", "320x480x2"},
         "--size needs WxH, each a whole number from 1 to 4096, not \"320x480x2\""},
        {{"--seconds", "-1"}, "--seconds needs a number from 0.001 to 86400, not \"-1\""},
        {{"--seconds", "2s"}, "--seconds needs a number from 0.001 to 86400, not \"2s\""},
        {{"--idiom", ""}, "--idiom needs phone or pad, not \"\""},
        {{"--idiom", "desk"}, "--idiom needs phone or pad, not \"desk\""},
        // Refused before the run, not when its frame is to be written.
        {{"--bundle", magnetometer, "--output", ""}, "--output needs a value that is not empty"},
        {{"--screen-size", "0x0"},
         "--screen-size needs WxH, each a whole number from 1 to 4096, not \"0x0\""},
        {{"--device-orientation", "9"},
         "--device-orientation needs a whole number from 1 to 6, not \"9\""},
        {{"--camera", "webcam"}, "unknown camera source \"webcam\""},
        // Recordings that are no regular files: a device of endless bytes, a folder, and a FIFO
        // that held the program in open() for ever.
        {{"--bundle", magnetometer, "--source", "replay:/dev/zero"},
         "/dev/zero: cannot read: not a regular file"},
        {{"--bundle", magnetometer, "--source", "replay:" + folder.path().string()},
         folder.path().string() + ": cannot read: not a regular file"},
        {{"--bundle", magnetometer, "--headless", "--source", "replay:" + fifo, "--seconds", "1"},
         fifo + ": cannot read: not a regular file"},
        {{"--output-dir", (folder.path() / "plain-file" / "frames").string(), "--frames", "1"},
         "cannot make the output folder"},
        {{"--bundle", magnetometer, "--source", "replay:" + (folder.path() / "none.rec").string()},
         (folder.path() / "none.rec").string() + ": cannot open"},
        // Nothing taken silently: a second value, a port beyond the range, a script that would
        // never end or never start.
        {{"--seconds", "1", "--headless", "--seconds", "2"}, "--seconds may be given only once"},
        {{"--bundle", magnetometer, "--bundle", acceleration}, "--bundle may be given only once"},
        {{"--bundle", magnetometer, "--source", "gpsd:127.0.0.1:99999"},
         "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, not \"99999\""},
        {{"--bundle", magnetometer, "--source", "gpsd:127.0.0.1:0"},
         "--source needs a port from 1 to 65535 in gpsd:<host>:<port>, not \"0\""},
        {{"--bundle", magnetometer, "--script", longWait},
         longWait + ": line 1: wait SECONDS needs a number from 0 to 86400, not \"1e300\""},
        {{"--bundle", magnetometer, "--script", longDrag},
         longDrag + ": line 2: drag SECONDS needs a number from 0 to 86400, not \"1e300\""},
        {{"--bundle", magnetometer, "--script", fifo},
         "cannot read " + fifo + ": not a regular file"},
    };
    {
        const testsupport::RunsRefusedAtStart refused;
        for (const auto &c : cases) {
            const auto [status, printed] = run(c.arguments);
            EXPECT_EQ(status, 2) << c.message;
            EXPECT_NE(printed.find("instrument: " + c.message), std::string::npos) << printed;
        }
    }
    // Known only once the product has made its tabs (two here), after the start.
    const auto [status, printed] =
        run({"--bundle", acceleration, "--source", replay, "--tab", "2", "--frames", "1"});
    EXPECT_EQ(status, 2);
    EXPECT_NE(printed.find("instrument: --tab 2: the product shows 2 tabs here"), std::string::npos)
        << printed;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "instrument.png"));
}

// Relative names go into --output-dir, which is made when missing: the script's screenshots and
// the headless frame alike.
TEST_F(InstrumentOptionsTest, PicturesGoIntoTheOutputFolder) {
    const std::filesystem::path script = folder.path() / "script";
    std::ofstream(script) << "wait 0.1\nscreenshot shot.png\n";
    const std::filesystem::path output = folder.path() / "made" / "here";
    const std::string replay = "replay:" + heldThenTurned;
    EXPECT_EQ(run({"--bundle", acceleration, "--source", replay, "--script", script.string(),
                   "--output-dir", output.string()})
                  .first,
              0);
    EXPECT_EQ(picture(output / "shot.png").width(), 320);
    EXPECT_EQ(run({"--bundle", acceleration, "--source", replay, "--frames", "2", "--output-dir",
                   output.string()})
                  .first,
              0);
    EXPECT_EQ(picture(output / "instrument.png").height(), 480);
}

// An option's value is the argument after it, whatever it looks like: here the name of the frame,
// which does not switch the program to the GPS distance screen (which would refuse --frames).
TEST_F(InstrumentOptionsTest, AValueIsNeverTakenForAnOption) {
    const std::string replay = "replay:" + heldThenTurned;
    EXPECT_EQ(run({"--bundle", acceleration, "--source", replay, "--frames", "1", "--output-dir",
                   folder.path().string(), "--output", "--gps-distance"})
                  .first,
              0);
    EXPECT_EQ(picture(folder.path() / "--gps-distance").height(), 480);
}

} // namespace
