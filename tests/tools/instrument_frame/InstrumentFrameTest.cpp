// The instrument-frame program end to end, headless: each instrument on a phone and on a tablet
// in two of its presentations, fed by a checked-in recording up to set clock times, compared
// with its reference picture and probed where the numbers put the needle, in every frame from
// the first one on, with the backdrop image behind it, also when the simulated device feeds it
// live; an angle that rounds to zero without a sign; the product's settings, which it reads and
// leaves as they are; the options it refuses, and a bundle folder that is no product bundle.
#include "app/instrument/InstrumentPreferences.h"
#include "platform/bundle/Bundle.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/image/PngFile.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/RunsRefusedAtStart.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path testFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/tools/instrument_frame";
const std::string recording = (testFolder / "upright.rec").string();

struct Frame {
    const char *golden;
    const char *app;
    const char *mode;
    const char *subMode;
    int width;
    int height;
    const char *yppi;
    const char *idiom;
    bool blue; // the magnetic field's needle, else the acceleration's red one
};

// The needle turns about the middle of its square viewport, which sits at 40 % of the height of
// the instrument viewport: the window's width at 364 / 320 of it, centred in the window.
platform::RgbaImage::Pixel needlePivot(const platform::RgbaImage &picture, const Frame &frame) {
    const double instrumentHeight = frame.width * 1.1375;
    const double top = (frame.height - instrumentHeight) / 2;
    return picture.pixel(frame.width / 2, static_cast<int>(top + 0.4 * instrumentHeight));
}

// The backdrop image of the idiom, shown pixel for pixel and centred behind everything.
std::filesystem::path backgroundImage(const Frame &frame) {
    return std::filesystem::path(VORLUND_SOURCE_DIR) / "bundles/common" /
           (std::string(frame.idiom) == "pad" ? "skin_background-pad.png" : "skin_background.png");
}

bool near(platform::RgbaImage::Pixel a, platform::RgbaImage::Pixel b) {
    const auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue);
}

// Ten rows above the instrument, below the head-up strip, only the backdrop shows: two pixels
// there that the image makes different (a grid line and the inside of its cell) must show the
// image's own colours, not one flat colour.
void expectBackdrop(const platform::RgbaImage &picture, const Frame &frame) {
    auto image = platform::PngFile::read(backgroundImage(frame).string());
    ASSERT_TRUE(image) << image.error();
    const platform::RgbaImage &backdrop = image.value();
    const int left = (backdrop.width() - frame.width) / 2;
    const int top = (backdrop.height() - frame.height) / 2;
    const int row = static_cast<int>((frame.height - frame.width * 1.1375) / 2) - 10;
    const auto shown = [&](int x) { return backdrop.pixel(left + x, top + row); };
    int line = 0;
    while (line + 8 < frame.width && near(shown(line), shown(line + 8))) {
        ++line;
    }
    ASSERT_LT(line + 8, frame.width) << "the backdrop has no grid line in row " << row;
    for (const int x : {line, line + 8}) {
        SCOPED_TRACE(x);
        EXPECT_PRED2(near, picture.pixel(x, row), shown(x));
    }
}

// The unit icon and the hold icon are quads of 0.15 x 0.075 of the window's width, centred at
// 0.625 and 0.375 of the width, 1.092 widths below the instrument's top. Within each, the rows
// from the first to the last that hold light ink (the backdrop is dark).
struct InkRows {
    int top = 0;
    int bottom = -1;
    int height() const { return bottom - top + 1; }
};

InkRows iconInk(const platform::RgbaImage &picture, const Frame &frame, double centre) {
    const double top = (frame.height - frame.width * 1.1375) / 2;
    const int middleX = static_cast<int>(centre * frame.width);
    const int middleY = static_cast<int>(top + 1.092 * frame.width);
    const int halfWidth = static_cast<int>(0.075 * frame.width);
    const int halfHeight = static_cast<int>(0.0375 * frame.width);
    InkRows rows{middleY + halfHeight, middleY - halfHeight - 1};
    for (int y = middleY - halfHeight; y <= middleY + halfHeight; ++y) {
        for (int x = middleX - halfWidth; x <= middleX + halfWidth; ++x) {
            const platform::RgbaImage::Pixel pixel = picture.pixel(x, y);
            if (pixel.red + pixel.green + pixel.blue > 3 * 90) {
                rows.top = std::min(rows.top, y);
                rows.bottom = std::max(rows.bottom, y);
            }
        }
    }
    return rows;
}

// The unit beside HOLD reads as a unit: its ink is at least 0.6 of HOLD's capitals tall and
// starts no higher than four rows (of the icon's 64) above them. A degree sign set as text was
// a small ring well above them.
void expectUnitBesideHold(const platform::RgbaImage &picture, const Frame &frame) {
    const InkRows unit = iconInk(picture, frame, 0.625);
    const InkRows hold = iconInk(picture, frame, 0.375);
    ASSERT_GT(hold.height(), 0);
    ASSERT_GT(unit.height(), 0);
    EXPECT_GE(unit.height(), 0.6 * hold.height());
    EXPECT_GE(unit.top, hold.top - 4.0 / 64 * 0.075 * frame.width);
}

// Blue for the magnetic field's needle, red for the acceleration's.
bool showsNeedle(platform::RgbaImage::Pixel pixel, bool blue) {
    return blue ? pixel.blue > 2 * std::max(pixel.red, pixel.green)
                : pixel.red > 2 * std::max(pixel.green, pixel.blue);
}

TEST(InstrumentFrameTest, FramesOfBothInstrumentsOnAPhoneAndATablet) {
    const Frame frames[] = {
        {"instrument_frame_phone_field_strength.png", "magnetometer", "0", "0", 640, 960, "326",
         "phone", true},
        {"instrument_frame_pad_north.png", "magnetometer", "0", "1", 768, 1024, "132", "pad", true},
        {"instrument_frame_phone_magnitude.png", "acceleration", "2", "0", 640, 960, "326", "phone",
         false},
        {"instrument_frame_pad_rotation_y.png", "acceleration", "2", "2", 768, 1024, "132", "pad",
         false},
    };
    for (const Frame &frame : frames) {
        SCOPED_TRACE(frame.golden);
        testsupport::TemporaryConfigHome preferences;
        testsupport::TemporaryFolder output;
        const std::string prefix = (output.path() / "frame").string();
        ASSERT_EQ(testsupport::runProgram(
                      {INSTRUMENT_FRAME_PROGRAM,
                       "--headless",
                       "--app",
                       frame.app,
                       "--mode",
                       frame.mode,
                       "--sub-mode",
                       frame.subMode,
                       "--size",
                       std::to_string(frame.width) + "x" + std::to_string(frame.height),
                       "--yppi",
                       frame.yppi,
                       "--idiom",
                       frame.idiom,
                       "--replay",
                       recording,
                       "--frames",
                       "0.5,1.5",
                       "--output",
                       prefix}),
                  0);
        // The first frame already shows the needle, faded in by its own moment.
        for (const char *written : {"-1.png", "-2.png"}) {
            SCOPED_TRACE(written);
            auto picture = platform::PngFile::read(prefix + written);
            ASSERT_TRUE(picture) << picture.error();
            ASSERT_EQ(picture.value().width(), frame.width);
            ASSERT_EQ(picture.value().height(), frame.height);
            EXPECT_PRED2(showsNeedle, needlePivot(picture.value(), frame), frame.blue);
        }
        auto settled = platform::PngFile::read(prefix + "-2.png");
        ASSERT_TRUE(settled) << settled.error();
        expectBackdrop(settled.value(), frame);
        expectUnitBesideHold(settled.value(), frame);
        EXPECT_TRUE(
            testsupport::matchesReference(settled.value(), testFolder / "golden", frame.golden));
    }
}

// Without a recording the simulated device feeds the instrument in real time; the first frame,
// written a second after start, shows the magnetic field's needle.
TEST(InstrumentFrameTest, TheFirstLiveFrameShowsTheNeedle) {
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    const std::string prefix = (output.path() / "frame").string();
    const Frame frame{nullptr, "magnetometer", "0", "0", 320, 480, "163", "phone", true};
    ASSERT_EQ(testsupport::runProgram({INSTRUMENT_FRAME_PROGRAM, "--headless", "--app", frame.app,
                                       "--mode", frame.mode, "--sub-mode", frame.subMode, "--size",
                                       "320x480", "--frames", "1", "--output", prefix}),
              0);
    auto picture = platform::PngFile::read(prefix + "-1.png");
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_PRED2(showsNeedle, needlePivot(picture.value(), frame), frame.blue);
}

// Rotation about z, of a device held upright a hair to the left and a hair to the right: an
// angle just below zero and one just above it, both of which round to zero. Both read-outs show
// "0.0", and the pictures are the same: a minus sign before one of them ("-0.0") would stand out
// in dozens of pixels, while the needles differ by a hundredth of a degree.
TEST(InstrumentFrameTest, AnAngleThatRoundsToZeroShowsNoSign) {
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    std::vector<platform::RgbaImage> pictures;
    for (const double lean : {0.0002, -0.0002}) {
        SCOPED_TRACE(lean);
        const std::string prefix = (output.path() / std::to_string(pictures.size())).string();
        {
            std::ofstream recording(prefix + ".rec");
            recording << "# vorlund sensor recording 1\n";
            for (int sample = 0; sample < 60; ++sample) {
                recording << "accelerometer " << 1000.0 + 0.02 * sample << " " << lean
                          << " -1.0 0.0\n";
            }
        }
        ASSERT_EQ(testsupport::runProgram({INSTRUMENT_FRAME_PROGRAM, "--headless", "--app",
                                           "acceleration", "--mode", "2", "--sub-mode", "1",
                                           "--size", "320x480", "--replay", prefix + ".rec",
                                           "--frames", "0.5", "--output", prefix}),
                  0);
        auto picture = platform::PngFile::read(prefix + "-1.png");
        ASSERT_TRUE(picture) << picture.error();
        pictures.push_back(std::move(picture).value());
    }
    EXPECT_LT(testsupport::clearlyDifferingPixels(pictures[0], pictures[1], 0, 0,
                                                  pictures[0].width(), pictures[0].height()),
              5);
}

// The file of the product's settings that the magnetometer instrument keeps its modes in.
std::filesystem::path magnetometerSettings() {
    const platform::Bundle product(std::string(VORLUND_BUNDLES_DIR) + "/magnetometer");
    return platform::PlistUserDefaults::fileForApplication(product.identifier());
}

// The tool runs an instrument on its own and leaves the product's settings as they are: it
// starts in the mode the product keeps, its --mode and --sub-mode last for that run alone (the
// next run starts in the kept mode again), and the settings file keeps every byte; a product
// without settings gets none.
TEST(InstrumentFrameTest, ItStartsInTheKeptModeAndLeavesTheProductsSettingsAlone) {
    testsupport::TemporaryConfigHome config;
    testsupport::TemporaryFolder output;
    const std::string prefix = (output.path() / "frame").string();
    const std::filesystem::path settings = magnetometerSettings();
    const auto run = [&](std::vector<std::string> options) {
        // A frame of a recording turns the run loop, at whose turn's end the settings changed
        // in it were saved.
        options.insert(options.begin(),
                       {INSTRUMENT_FRAME_PROGRAM, "--headless", "--size", "160x240", "--replay",
                        recording, "--frames", "0.5", "--output", prefix});
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(options);
        EXPECT_EQ(end.status, 0) << end.errors;
        // The line after the frame's path.
        return end.output.substr(end.output.find('\n') + 1);
    };

    EXPECT_EQ(run({"--mode", "1", "--sub-mode", "2"}), "mode 1 sub-mode 2\n");
    EXPECT_FALSE(std::filesystem::exists(settings.parent_path())) << settings.parent_path();

    {
        platform::PlistUserDefaults product(settings);
        using vorlund::preferences::OSXPreferencesDevice;
        product.setInteger(OSXPreferencesDevice::keyFor(InstrumentPreferences::magnetometerMode),
                           1);
        product.setInteger(OSXPreferencesDevice::keyFor(InstrumentPreferences::magneticSubMode), 1);
        ASSERT_TRUE(product.synchronize());
    }
    const std::string kept = testsupport::contentsOf(settings);
    const auto written = std::filesystem::last_write_time(settings);
    const struct {
        std::vector<std::string> options;
        const char *mode;
    } runs[] = {
        {{}, "mode 1 sub-mode 1\n"},
        {{"--mode", "0", "--sub-mode", "2"}, "mode 0 sub-mode 2\n"},
        {{"--sub-mode", "0"}, "mode 1 sub-mode 0\n"},
        {{}, "mode 1 sub-mode 1\n"},
    };
    for (const auto &each : runs) {
        SCOPED_TRACE(testing::PrintToString(each.options));
        EXPECT_EQ(run(each.options), each.mode);
        EXPECT_EQ(testsupport::contentsOf(settings), kept);
        EXPECT_EQ(std::filesystem::last_write_time(settings), written);
    }
}

TEST(InstrumentFrameTest, OptionsItCannotUseEndItBeforeAnyFrame) {
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    const std::string prefix = (output.path() / "frame").string();
    struct Case {
        std::vector<std::string> options;
        int status;
    };
    const Case cases[] = {
        {{"--app", "compass"}, 2},
        {{"--size", "0x960"}, 2},
        {{"--frames", "2,1"}, 2},
        {{"--replay", (output.path() / "missing.rec").string()}, 1},
    };
    const testsupport::RunsRefusedAtStart refused;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        std::vector<std::string> arguments{INSTRUMENT_FRAME_PROGRAM, "--headless", "--output",
                                           prefix};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(testsupport::runProgram(arguments), c.status);
        EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png"));
    }
}

// A folder that is no product bundle (the temporary folder, say) is named with what it lacks, as
// the instrument program names it, not by the first part of a document the first frame missed.
TEST(InstrumentFrameTest, AFolderThatIsNoProductBundleIsNamedWithWhatItLacks) {
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder folder;
    const std::string prefix = (folder.path() / "frame").string();
    const std::filesystem::path settingsOnly = folder.path() / "settings-only";
    std::filesystem::create_directories(settingsOnly);
    std::filesystem::copy_file(std::filesystem::path(VORLUND_SOURCE_DIR) /
                                   "bundles/magnetometer/Info.plist",
                               settingsOnly / "Info.plist");
    const struct {
        std::filesystem::path bundle;
        const char *lack;
    } cases[] = {
        {folder.path(), "has no Info.plist"},
        {folder.path() / "missing", "does not exist"},
        {settingsOnly, "has no skin_sensor_context.xml"},
    };
    const testsupport::RunsRefusedAtStart refused;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bundle);
        const testsupport::ProgramEnd end =
            testsupport::runProgramToEnd({INSTRUMENT_FRAME_PROGRAM, "--headless", "--bundle",
                                          c.bundle.string(), "--output", prefix});
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.errors,
                  "instrument-frame: the bundle folder " + c.bundle.string() + " " + c.lack + "\n");
        EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png"));
    }
}

// A mode or sub-mode the chosen instrument lacks is refused as a wrong value, naming the ones it
// has: the acceleration instrument in mode 1 drew the magnetic field's needle in microtesla.
TEST(InstrumentFrameTest, AModeTheInstrumentLacksIsRefusedNamingItsModes) {
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    const std::string prefix = (output.path() / "frame").string();
    const struct {
        std::vector<std::string> options;
        const char *message;
    } cases[] = {
        {{"--app", "acceleration", "--mode", "1"},
         "--mode needs 2 (absolute) or 3 (relative) for the acceleration instrument, not \"1\""},
        // The product is known only once every option is read.
        {{"--mode", "0", "--app", "acceleration"},
         "--mode needs 2 (absolute) or 3 (relative) for the acceleration instrument, not \"0\""},
        {{"--mode", "2"},
         "--mode needs 0 (absolute) or 1 (relative) for the magnetometer instrument, not \"2\""},
        {{"--app", "magnetometer", "--mode", "6"},
         "--mode needs 0 (absolute) or 1 (relative) for the magnetometer instrument, not \"6\""},
        {{"--app", "magnetometer", "--sub-mode", "3"},
         "--sub-mode needs 0 (field strength), 1 (north) or 2 (inclination) for the "
         "magnetometer instrument, not \"3\""},
    };
    const testsupport::RunsRefusedAtStart refused;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments{INSTRUMENT_FRAME_PROGRAM, "--headless", "--output",
                                           prefix};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(arguments);
        EXPECT_EQ(end.status, 2);
        EXPECT_EQ(end.errors.rfind(std::string("instrument-frame: ") + c.message + "\n", 0), 0u)
            << end.errors;
        EXPECT_NE(end.errors.find("usage: instrument-frame"), std::string::npos) << end.errors;
        EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png"));
    }
}

} // namespace
