#include "platform/image/PngFile.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using platform::Outcome;
using platform::PngFile;
using platform::RgbaImage;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Small files made by hand, so that the reader is checked against PNGs it did not write.
// clang-format off
// 4x1 RGBA, straight alpha: (255,0,0,128) (0,255,255,0) (200,100,50,255) (255,255,255,64).
const Bytes rgbaFile = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf9, 0x3c, 0x0f,
    0xcd, 0x00, 0x00, 0x00, 0x18, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xd0,
    0xc0, 0xf0, 0xff, 0x3f, 0xc3, 0x89, 0x14, 0xa3, 0xff, 0x40, 0xe0, 0x00, 0x00, 0x43, 0xc6, 0x09,
    0x18, 0xd4, 0x2b, 0x6b, 0xe1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
    0x82};
// 2x1 grey with alpha: (200, alpha 51) (10, alpha 255).
const Bytes greyAlphaFile = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00, 0x00, 0x5e, 0x2b, 0xb7,
    0x01, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x61, 0xcc, 0xf5,
    0x1f, 0x00, 0x04, 0xd1, 0x02, 0x05, 0x9a, 0x65, 0x20, 0x89, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 2x1 palette (10,20,30) (255,128,0) with transparency entries 255 and 102.
const Bytes paletteFile = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xc3, 0xfc, 0x8f,
    0xb8, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0x0a, 0x14, 0x1e, 0xff, 0x80, 0x00, 0xa4,
    0x41, 0x27, 0xe1, 0x00, 0x00, 0x00, 0x02, 0x74, 0x52, 0x4e, 0x53, 0xff, 0x66, 0x41, 0x66, 0xf4,
    0x27, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x04, 0x00,
    0x00, 0x04, 0x00, 0x02, 0xbf, 0x7a, 0x3f, 0x4a, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44,
    0xae, 0x42, 0x60, 0x82};
// A valid header claiming 20000x1 pixels, with far too little image data behind it.
const Bytes oversizedHeaderFile = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x4e, 0x20, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x3b, 0xb4, 0x9e,
    0x8e, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x80, 0x00, 0x00,
    0x00, 0x08, 0x00, 0x01, 0xb7, 0x58, 0x73, 0x95, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44,
    0xae, 0x42, 0x60, 0x82};
// clang-format on

class PngFileTest : public ::testing::Test {
protected:
    std::string path(const std::string &name) const { return (_folder.path() / name).string(); }

    std::string writeBytes(const std::string &name, const Bytes &bytes) const {
        std::ofstream file(path(name), std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    Bytes readBytes(const std::string &name) const {
        std::ifstream file(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }

    testsupport::TemporaryFolder _folder;
};

TEST_F(PngFileTest, ReadsEveryColourTypeAsPremultipliedRgba) {
    struct Case {
        const char *name;
        const Bytes &file;
        std::vector<RgbaImage::Pixel> expected;
    } cases[] = {
        {"rgba", rgbaFile, {{128, 0, 0, 128}, {0, 0, 0, 0}, {200, 100, 50, 255}, {64, 64, 64, 64}}},
        {"grey and alpha", greyAlphaFile, {{40, 40, 40, 51}, {10, 10, 10, 255}}},
        {"palette with transparency", paletteFile, {{10, 20, 30, 255}, {102, 51, 0, 102}}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string_view bytes(reinterpret_cast<const char *>(testCase.file.data()),
                                     testCase.file.size());
        // From a file, and from the same bytes in memory.
        for (Outcome<RgbaImage> image : {PngFile::read(writeBytes("fixture.png", testCase.file)),
                                         PngFile::decode(bytes, "fixture")}) {
            ASSERT_TRUE(image) << image.error();
            ASSERT_EQ(image.value().width(), static_cast<int>(testCase.expected.size()));
            ASSERT_EQ(image.value().height(), 1);
            for (int x = 0; x < image.value().width(); ++x) {
                EXPECT_EQ(image.value().pixel(x, 0), testCase.expected[x]) << "pixel " << x;
            }
        }
    }
}

TEST_F(PngFileTest, DamagedBytesInMemoryGiveAnErrorNamingWhereTheyCameFrom) {
    const Bytes truncated(rgbaFile.begin(), rgbaFile.begin() + 40);
    const std::string hello = "hello";
    const std::string_view cases[] = {
        {},
        hello,
        {reinterpret_cast<const char *>(truncated.data()), truncated.size()},
        {reinterpret_cast<const char *>(oversizedHeaderFile.data()), oversizedHeaderFile.size()},
    };
    for (const std::string_view bytes : cases) {
        Outcome<RgbaImage> image = PngFile::decode(bytes, "http://host/p.png");
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().find("cannot read PNG file \"http://host/p.png\": "), 0u)
            << image.error();
    }
}

TEST_F(PngFileTest, ABudgetOfPixelsRefusesLargerPicturesFromTheirHeader) {
    const std::string_view palette(reinterpret_cast<const char *>(paletteFile.data()),
                                   paletteFile.size());
    EXPECT_TRUE(PngFile::decode(palette, "two pixels", 2));
    const Outcome<RgbaImage> refused = PngFile::decode(palette, "two pixels", 1);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("2x1 pixels is more than the 1 allowed"), std::string::npos)
        << refused.error();
}

// Every premultiplied value, that is every colour level not above its alpha, comes back from
// a write and a read exactly as it went in. With the reader checked against hand-made files
// above, this also shows that the file holds straight alpha: premultiplied colours stored as
// they are would come back darker.
TEST_F(PngFileTest, PremultipliedPixelsSurviveWriteAndRead) {
    RgbaImage picture(256, 129);
    int index = 0;
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int level = 0; level <= alpha; ++level, ++index) {
            auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
            picture.setPixel(index % 256, index / 256,
                             {byte(level), byte(alpha - level), byte(level / 2), byte(alpha)});
        }
    }
    ASSERT_TRUE(PngFile::write(path("all.png"), picture));
    Outcome<RgbaImage> read = PngFile::read(path("all.png"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read.value() == picture);
}

TEST_F(PngFileTest, DamagedFilesGiveAnErrorNamingTheFile) {
    RgbaImage picture(8, 8);
    picture.setPixel(3, 3, {10, 20, 30, 40});
    ASSERT_TRUE(PngFile::write(path("good.png"), picture));
    const Bytes good = readBytes("good.png");
    ASSERT_GT(good.size(), 60u);

    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    Bytes wrongChecksum = good;
    wrongChecksum[good.size() - 20] ^= 0x55; // inside the image data chunk
    struct Case {
        const char *name;
        Bytes bytes;
        const char *reason; // part of the message, or nullptr when libpng's words may vary
    } cases[] = {
        {"empty", {}, "the file is empty"},
        {"not a PNG", {'h', 'e', 'l', 'l', 'o', '\n'}, "the file is not a PNG"},
        {"signature alone", Bytes(good.begin(), good.begin() + 8), "truncated"},
        {"truncated", truncated, "truncated"},
        {"damaged image data", wrongChecksum, nullptr},
        {"oversized header", oversizedHeaderFile, "larger than 16384"},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string file = writeBytes("damaged.png", testCase.bytes);
        Outcome<RgbaImage> image = PngFile::read(file);
        ASSERT_FALSE(image);
        EXPECT_NE(image.error().find("cannot read PNG file \"" + file + "\": "), std::string::npos)
            << image.error();
        EXPECT_GT(image.error().size(), file.size() + 26) << "no reason given";
        if (testCase.reason != nullptr) {
            EXPECT_NE(image.error().find(testCase.reason), std::string::npos) << image.error();
        }
    }
}

TEST_F(PngFileTest, MissingFileIsAnError) {
    Outcome<RgbaImage> image = PngFile::read(path("absent.png"));
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().find("absent.png\": No such file or directory"), std::string::npos)
        << image.error();
}

TEST_F(PngFileTest, WriteFailuresAreReportedAndLeaveNoFile) {
    RgbaImage picture(2, 2);
    Outcome<void> intoMissingFolder = PngFile::write(path("missing/picture.png"), picture);
    ASSERT_FALSE(intoMissingFolder);
    EXPECT_NE(intoMissingFolder.error().find("missing/picture.png"), std::string::npos);

    Outcome<void> empty = PngFile::write(path("empty.png"), RgbaImage());
    ASSERT_FALSE(empty);
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));
}

} // namespace
