// What the tests of the instrument's window under a user's resizes share: the program on a
// recording of a device lying still, so that at each size the window settles on one picture;
// the pictures of window-sizes/, named after the size (the phone's; a pad's with "pad-" in
// front); what the window shows made comparable with them; and the read-out's tallest glyph.
#pragma once

#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace delegatetest {

namespace stillwindow {

inline const std::filesystem::path references =
    VORLUND_SOURCE_DIR "/tests/app/delegate/window-sizes";
constexpr const char *windowTitle = "Zelvora";
// Long enough for a start, or a redraw at a new size, on a busy machine with software rendering
// under a sanitizer.
constexpr std::chrono::seconds deadline{120};
// The bars above the instrument (status 20, navigation 44 points) and the tab bar below (49).
constexpr int barsAbove = 64;
constexpr int tabBarHeight = 49;
constexpr int statusBarHeight = 20;

// The needle's blue, far from the grey, white and dark blue-grey of everything else.
inline bool isNeedle(platform::RgbaImage::Pixel pixel) {
    return pixel.blue > 120 && pixel.blue > pixel.red + 60 && pixel.blue > pixel.green + 60;
}

// The read-out's digits and its unit are the instrument's only white; the needle is blue and the
// buttons and HOLD grey.
inline bool isWhiteInk(platform::RgbaImage::Pixel pixel) {
    return std::min({pixel.red, pixel.green, pixel.blue}) > 200;
}

struct Box {
    int left, top, right, bottom; // edges included
    int height() const { return bottom - top + 1; }
};

// The tallest connected patch of white ink between the bars: a digit of the read-out.
inline std::optional<Box> tallestWhiteGlyph(const platform::RgbaImage &image) {
    const int top = barsAbove;
    const int bottom = image.height() - tabBarHeight;
    std::vector<bool> seen(static_cast<std::size_t>(image.width() * image.height()));
    std::optional<Box> tallest;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[static_cast<std::size_t>(y * image.width() + x)] ||
                !isWhiteInk(image.pixel(x, y))) {
                continue;
            }
            Box box{x, y, x, y};
            std::vector<std::pair<int, int>> open{{x, y}};
            seen[static_cast<std::size_t>(y * image.width() + x)] = true;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px),
                       std::max(box.bottom, py)};
                for (const auto &[nx, ny] : {std::pair{px + 1, py}, std::pair{px - 1, py},
                                             std::pair{px, py + 1}, std::pair{px, py - 1}}) {
                    if (nx < 0 || nx >= image.width() || ny < top || ny >= bottom) {
                        continue;
                    }
                    const auto index = static_cast<std::size_t>(ny * image.width() + nx);
                    if (!seen[index] && isWhiteInk(image.pixel(nx, ny))) {
                        seen[index] = true;
                        open.emplace_back(nx, ny);
                    }
                }
            }
            if (!tallest || box.height() > tallest->height()) {
                tallest = box;
            }
        }
    }
    return tallest;
}

} // namespace stillwindow

class StillInstrumentWindow : public InstrumentRunFixture {
protected:
    // The first three seconds of the held-then-turned recording, when the device lies still:
    // once played, the needle stays where they leave it, however long the run.
    std::string stillRecording() {
        std::ifstream recording(VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec");
        const std::filesystem::path still = folder.path() / "still.rec";
        std::ofstream out(still);
        for (std::string line; std::getline(recording, line);) {
            const std::size_t time = line.find(' ');
            if (line.starts_with('#') ||
                (time != std::string::npos && std::stod(line.substr(time + 1)) < 1003.0)) {
                out << line << '\n';
            }
        }
        return still.string();
    }

    // What the window shows, the status bar painted black; where the needle lies in it or in
    // the reference, the reference's pixels. The needle's last turn, eased by the sensors'
    // smoothing, may end a pixel apart from run to run; its arrangement is what is compared.
    static platform::RgbaImage comparable(platform::RgbaImage image,
                                          const platform::Outcome<platform::RgbaImage> &reference) {
        using stillwindow::isNeedle;
        for (int y = 0; y < std::min(stillwindow::statusBarHeight, image.height()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, {0, 0, 0, 255});
            }
        }
        if (!reference || reference.value().width() != image.width() ||
            reference.value().height() != image.height()) {
            return image;
        }
        for (int y = stillwindow::barsAbove; y < image.height() - stillwindow::tabBarHeight; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const platform::RgbaImage::Pixel expected = reference.value().pixel(x, y);
                if (isNeedle(image.pixel(x, y)) || isNeedle(expected)) {
                    image.setPixel(x, y, expected);
                }
            }
        }
        return image;
    }

    // What the window shows (comparable() with the reference of that name) once it matches
    // that reference; the last it showed when it did not within the deadline.
    static platform::RgbaImage shownAs(const testsupport::VirtualDesktop &desktop,
                                       unsigned long window, const std::string &name) {
        const auto reference = platform::PngFile::read((stillwindow::references / name).string());
        platform::RgbaImage seen;
        testsupport::waitFor(
            [&] {
                seen = comparable(desktop.reader().pixels(window).value_or(platform::RgbaImage()),
                                  reference);
                return reference && !testsupport::firstDifference(seen, reference.value());
            },
            stillwindow::deadline);
        return seen;
    }
};

} // namespace delegatetest
