#include "platform/ui/Image.h"

#include "platform/image/PngFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::Bundle;
using platform::DeviceIdiom;
using platform::PngFile;
using platform::RgbaImage;

namespace {

// A bundle whose files are pictures of distinct widths, so the width tells which file was
// read: an image's width in pixels is its file's number.
class NamedImageTest : public ::testing::Test {
protected:
    void add(const std::string &file, int width) {
        ASSERT_TRUE(PngFile::write((_folder.path() / file).string(), RgbaImage(width, 2)));
    }

    testsupport::TemporaryFolder _folder;
};

TEST_F(NamedImageTest, PrefersTheIdiomsAndTheSharpestFittingVariant) {
    add("toggle.png", 1);
    add("toggle@2x.png", 2);
    add("toggle-pad.png", 3);
    add("toggle-pad@2x.png", 4);
    add("plain.png", 5);
    add("sharp@3x.png", 6);
    std::ofstream(_folder.path() / "damaged.png") << "not a picture";
    Bundle bundle(_folder.path());
    const struct {
        const char *name;
        DeviceIdiom idiom;
        double screenScale;
        int expectedFile; // 0: none
        double expectedScale;
    } cases[] = {
        {"toggle.png", DeviceIdiom::phone, 1, 1, 1},
        {"toggle", DeviceIdiom::phone, 2, 2, 2},
        {"toggle.png", DeviceIdiom::phone, 3, 2, 2}, // no @3x: the next sharper down
        {"toggle.png", DeviceIdiom::pad, 1, 3, 1},
        {"toggle.png", DeviceIdiom::pad, 2, 4, 2},
        {"plain", DeviceIdiom::pad, 2, 5, 1},       // neither pad nor @2x
        {"sharp.png", DeviceIdiom::phone, 2, 0, 0}, // only sharper than the screen
        {"sharp.png", DeviceIdiom::phone, 3, 6, 3},
        {"missing.png", DeviceIdiom::phone, 1, 0, 0},
        {"damaged.png", DeviceIdiom::phone, 1, 0, 0},
        {"../toggle.png", DeviceIdiom::phone, 1, 0, 0},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(std::string(testCase.name) + " at " + std::to_string(testCase.screenScale));
        const std::optional<Image> image =
            Image::named(bundle, testCase.name, testCase.idiom, testCase.screenScale);
        if (testCase.expectedFile == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels().width(), testCase.expectedFile);
        EXPECT_EQ(image->scale(), testCase.expectedScale);
    }
    // A picture made for two pixels a point is half its pixel size in points.
    EXPECT_EQ(Image::named(bundle, "toggle", DeviceIdiom::pad, 2)->size(), (Size{2, 1}));
}

} // namespace
