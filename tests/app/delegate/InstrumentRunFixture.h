// What the tests that run the instrument program as a child share: the child's folders (XDG
// folders in a temporary folder, or in a home folder of a run's own; English, UTC, no simulated
// memory shortage), reading the pictures it writes, and counting the pixels of a
// rectangle that pass a test.
#pragma once

#include "platform/image/PngFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace delegatetest {

class InstrumentRunFixture {
protected:
    // The magnetometer product over the simulated sensors, with a display in a window until told
    // to end (--seconds only bounds a run that never hears it), with more options.
    static std::vector<std::string> windowRunArguments(const std::vector<std::string> &more) {
        std::vector<std::string> arguments{INSTRUMENT_PROGRAM,
                                           "--bundle",
                                           std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
                                           "--source",
                                           "simulated",
                                           "--seconds",
                                           "3600"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    platform::RgbaImage picture(const std::filesystem::path &file) {
        auto image = platform::PngFile::read(file.string());
        EXPECT_TRUE(image) << file;
        return image ? std::move(image).value() : platform::RgbaImage();
    }

    // The pixels of the rectangle [left, right) x [top, bottom) that pass the test.
    static int count(const platform::RgbaImage &image, int left, int top, int right, int bottom,
                     const std::function<bool(platform::RgbaImage::Pixel)> &test) {
        int found = 0;
        for (int y = std::max(top, 0); y < bottom && y < image.height(); ++y) {
            for (int x = std::max(left, 0); x < right && x < image.width(); ++x) {
                found += test(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return found;
    }

    // The window below the status bar, whose clock reads the time of day.
    static platform::RgbaImage belowStatusBar(const platform::RgbaImage &image) {
        platform::RgbaImage part(image.width(), std::max(0, image.height() - 20));
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                part.setPixel(x, y, image.pixel(x, y + 20));
            }
        }
        return part;
    }

    // The command, run by env(1) with the user's home and their settings, state, data and cache
    // folders in the home folder given.
    static std::vector<std::string> withHome(const std::filesystem::path &home,
                                             const std::vector<std::string> &command) {
        return testsupport::inEnvironment({{"HOME", home.string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_STATE_HOME", (home / "state").string()},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()}},
                                          command);
    }

    testsupport::TemporaryFolder folder;
    testsupport::ScopedEnvironment environment{
        {"XDG_CONFIG_HOME", (folder.path() / "config").c_str()},
        {"XDG_STATE_HOME", (folder.path() / "state").c_str()},
        {"XDG_DATA_HOME", (folder.path() / "data").c_str()},
        {"XDG_CACHE_HOME", (folder.path() / "cache").c_str()},
        {"LANGUAGE", "en"},
        {"TZ", "UTC"},
        {"MSIMULATELOWMEMORY", nullptr}};
};

} // namespace delegatetest
