/*
 * Checks PngFile's reading and writing: decoding from a file or from bytes in memory, either into
 * premultiplied RGBA pictures or through a caller's buffer in one of several pixel layouts, along
 * with the errors it reports. The fixtures come from hand-made byte tables and from encodePng,
 * which builds valid PNGs without the code under test, so the reader is not checked only against
 * its own writer. formerTextureBytes computes the expected bytes for each layout on its own. Each
 * test gets a fresh TemporaryFolder, and files are placed in it by name through path and
 * writeBytes.
 */
#include "platform/image/PngFile.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using platform::Outcome;
using platform::PixelLayout;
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

    // Binary mode keeps every byte as given; a later call with the same name overwrites the file,
    // which is why cases can share "fixture.png"; the full path is returned so it can go straight
    // to PngFile::read.
    std::string writeBytes(const std::string &name, const Bytes &bytes) const {
        std::ofstream file(path(name), std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // Reads the whole file as raw bytes, so a file the writer produced can be damaged by hand
    // below.
    Bytes readBytes(const std::string &name) const {
        std::ifstream file(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }

    testsupport::TemporaryFolder _folder;
};

// The expected pixels are premultiplied and rounded: (255,0,0,128) becomes 128 red since
// 255*128/255 = 128, grey 200 at alpha 51 becomes 40 since 200*51/255 = 40, and palette colour 128
// at alpha 102 gives 13056/255 = 51.2, so 51.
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
        // A view over the same bytes the file holds, so the file read and the in-memory decode
        // must agree on identical input.
        const std::string_view bytes(reinterpret_cast<const char *>(testCase.file.data()),
                                     testCase.file.size());
        // From a file, and from the same bytes in memory.
        for (Outcome<RgbaImage> image : {PngFile::read(writeBytes("fixture.png", testCase.file)),
                                         PngFile::decode(bytes, "fixture")}) {
            ASSERT_TRUE(image) << image.error();
            ASSERT_EQ(image.value().width(), static_cast<int>(testCase.expected.size()));
            ASSERT_EQ(image.value().height(), 1);
            // Every pixel is compared exactly; only the name in SCOPED_TRACE tells the cases
            // apart.
            for (int x = 0; x < image.value().width(); ++x) {
                EXPECT_EQ(image.value().pixel(x, 0), testCase.expected[x]) << "pixel " << x;
            }
        }
    }
}

// A PNG of 8-bit samples in the colour type, rows unfiltered, the image data in stored
// deflate blocks: fixtures whose pixels are known exactly, in every colour type, made without
// the code under test.
Bytes encodePng(int width, int height, std::uint8_t colourType, const Bytes &samples,
                const Bytes &palette = {}, const Bytes &transparency = {}) {
    // Writes the value's four bytes most significant first, which is how PNG stores lengths, sizes
    // and checksums.
    auto bigEndian = [](Bytes &out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A chunk is its length, then its four-letter type and its data, then a CRC-32 over the type
    // and data only; the length is not covered by the checksum.
    auto chunk = [&](const char *type, const Bytes &data) {
        bigEndian(file, static_cast<std::uint32_t>(data.size()));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        // A bitwise CRC-32 with the reflected polynomial 0xedb88320, starting from all ones and
        // inverted at the end; 0u - (crc & 1u) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is XORed in only then.
        std::uint32_t crc = 0xffffffffu;
        for (std::uint8_t byte : typed) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
            }
        }
        file.insert(file.end(), typed.begin(), typed.end());
        bigEndian(file, crc ^ 0xffffffffu);
    };
    Bytes header;
    bigEndian(header, static_cast<std::uint32_t>(width));
    bigEndian(header, static_cast<std::uint32_t>(height));
    // A bit depth of 8, the colour type, then compression, filter and interlace methods all 0,
    // which means deflate, adaptive filters and no interlacing.
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    chunk("IHDR", header);
    // PLTE and tRNS are written before IDAT, in that order, as PNG requires; an empty argument
    // leaves its chunk out.
    if (!palette.empty()) {
        chunk("PLTE", palette);
    }
    if (!transparency.empty()) {
        chunk("tRNS", transparency);
    }
    Bytes raw; // each row after its filter byte, 0: none
    // The row length is the sample count divided by the height, so the samples must hold whole
    // equal rows: for example, 5 RGB pixels give 15 bytes a row, and 16 once the filter byte is
    // added.
    const std::size_t rowBytes = samples.size() / static_cast<std::size_t>(height);
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + static_cast<std::ptrdiff_t>(row * rowBytes),
                   samples.begin() + static_cast<std::ptrdiff_t>((row + 1) * rowBytes));
    }
    // A stored deflate block carries at most 65535 bytes; the largest fixture here is 5x3 RGBA, 3
    // rows of 1 + 20 bytes, 63 in all.
    assert(raw.size() < 0x10000 && "one stored block");
    const auto length = static_cast<std::uint16_t>(raw.size());
    // 0x78 0x01 is a zlib header; the byte 1 opens a final stored block, followed by its length
    // and the length's complement, each low byte first.
    Bytes deflated = {0x78,
                      0x01,
                      1,
                      static_cast<std::uint8_t>(length),
                      static_cast<std::uint8_t>(length >> 8),
                      static_cast<std::uint8_t>(~length),
                      static_cast<std::uint8_t>(~length >> 8)};
    deflated.insert(deflated.end(), raw.begin(), raw.end());
    // Adler-32 over the uncompressed rows: both sums are taken modulo 65521, and the first one
    // starts at 1, so that leading zero bytes still change the checksum.
    std::uint32_t sum = 1, sumOfSums = 0;
    for (std::uint8_t byte : raw) {
        sum = (sum + byte) % 65521;
        sumOfSums = (sumOfSums + sum) % 65521;
    }
    bigEndian(deflated, (sumOfSums << 16) | sum);
    chunk("IDAT", deflated);
    chunk("IEND", {});
    return file;
}

// What textures were made of before the reader delivered layouts: the straight pixels
// premultiplied one by one, then packed; luminance computed in single precision from the
// premultiplied colours and truncated.
Bytes formerTextureBytes(const std::vector<RgbaImage::Pixel> &straight, PixelLayout layout) {
    Bytes bytes;
    for (const RgbaImage::Pixel &pixel : straight) {
        // Premultiplies rounding to nearest: colour 255 at alpha 128 gives (32640 + 127) / 255 =
        // 128, while alpha 0 gives 0 for any colour.
        auto premultiplied = [&](std::uint8_t colour) {
            return static_cast<std::uint8_t>((colour * pixel.alpha + 127) / 255);
        };
        const std::uint8_t red = premultiplied(pixel.red);
        const std::uint8_t green = premultiplied(pixel.green);
        const std::uint8_t blue = premultiplied(pixel.blue);
        // The parentheses fix the order of the float additions; because the sum is then truncated,
        // a sum just below a whole number drops a whole level, so the order here must stay as it
        // is.
        const float level =
            (static_cast<float>(red) * 0.299f + static_cast<float>(green) * 0.587f) +
            static_cast<float>(blue) * 0.114f;
        const auto luminance = static_cast<std::uint8_t>(level);
        // Bytes per pixel by layout: 4, 2, 1 and 1, with alpha kept straight and not
        // premultiplied.
        switch (layout) {
        case PixelLayout::premultipliedRgba:
            bytes.insert(bytes.end(), {red, green, blue, pixel.alpha});
            break;
        case PixelLayout::luminanceAlpha:
            bytes.insert(bytes.end(), {luminance, pixel.alpha});
            break;
        case PixelLayout::luminance:
            bytes.push_back(luminance);
            break;
        case PixelLayout::alpha:
            bytes.push_back(pixel.alpha);
            break;
        }
    }
    return bytes;
}

TEST_F(PngFileTest, EveryLayoutHoldsTheBytesTexturesWereMadeOf) {
    // 5 x 3 pixels: an odd count, so that pixels taken in pairs leave one over. The
    // half-transparent picture pairs opaque pixels with transparent ones both ways round.
    constexpr int width = 5, height = 3;
    std::vector<RgbaImage::Pixel> opaque, halfTransparent, grey, greyAlpha;
    // The uint8 cast wraps the levels modulo 256: index 14 with factor 97 gives 1365, stored as
    // 85.
    for (int index = 0; index < width * height; ++index) {
        auto level = [&](int factor) { return static_cast<std::uint8_t>(index * factor + 7); };
        // The alphas repeat every 10 pixels; greyAlpha starts 3 entries later, so the two pictures
        // use different alphas at the same index.
        constexpr std::uint8_t alphas[] = {255, 128, 0, 255, 1, 254, 255, 255, 64, 200};
        opaque.push_back({level(17), level(41), level(73), 255});
        halfTransparent.push_back({level(29), level(5), level(97), alphas[index % 10]});
        grey.push_back({level(13), level(13), level(13), 255});
        greyAlpha.push_back({level(19), level(19), level(19), alphas[(index + 3) % 10]});
    }
    // Samples are laid out in the order the colour types expect: grey alone (types 0 and 4 take
    // red, which equals green and blue in these pictures), red, green and blue for colour, and
    // alpha last when asked for.
    auto samples = [](const std::vector<RgbaImage::Pixel> &pixels, bool colour, bool alpha) {
        Bytes bytes;
        for (const RgbaImage::Pixel &pixel : pixels) {
            bytes.push_back(pixel.red);
            if (colour) {
                bytes.insert(bytes.end(), {pixel.green, pixel.blue});
            }
            if (alpha) {
                bytes.push_back(pixel.alpha);
            }
        }
        return bytes;
    };
    // Three entries, the last without a transparency entry: opaque.
    const Bytes palette = {250, 10, 20, 30, 200, 100, 0, 0, 255};
    const Bytes paletteAlphas = {100, 0};
    const Bytes indices = {0, 1, 2, 2, 1, 0, 1, 2, 0, 0, 2, 2, 1, 1, 0};
    std::vector<RgbaImage::Pixel> paletted, palettedOpaque;
    for (std::uint8_t index : indices) {
        // Each entry is three bytes, so index 2 reads bytes 6 to 8, and a palette index past the
        // tRNS entries gets alpha 255.
        const Bytes::const_iterator entry = palette.begin() + 3 * index;
        const std::uint8_t alpha = index < paletteAlphas.size() ? paletteAlphas[index] : 255;
        paletted.push_back({entry[0], entry[1], entry[2], alpha});
        palettedOpaque.push_back({entry[0], entry[1], entry[2], 255});
    }

    // The pixels are held by reference; the vectors they refer to outlive the array of cases.
    const struct Case {
        const char *name;
        Bytes file;
        const std::vector<RgbaImage::Pixel> &pixels;
    } cases[] = {
        {"opaque, no alpha channel", encodePng(width, height, 2, samples(opaque, true, false)),
         opaque},
        {"opaque, every alpha 255", encodePng(width, height, 6, samples(opaque, true, true)),
         opaque},
        {"half-transparent", encodePng(width, height, 6, samples(halfTransparent, true, true)),
         halfTransparent},
        {"palette with transparency", encodePng(width, height, 3, indices, palette, paletteAlphas),
         paletted},
        {"palette without transparency", encodePng(width, height, 3, indices, palette),
         palettedOpaque},
        {"grey", encodePng(width, height, 0, samples(grey, false, false)), grey},
        {"grey and alpha", encodePng(width, height, 4, samples(greyAlpha, false, true)), greyAlpha},
    };
    const PixelLayout layouts[] = {PixelLayout::premultipliedRgba, PixelLayout::luminanceAlpha,
                                   PixelLayout::luminance, PixelLayout::alpha};
    for (const Case &testCase : cases) {
        const std::string file = writeBytes("fixture.png", testCase.file);
        for (const PixelLayout layout : layouts) {
            SCOPED_TRACE(std::string(testCase.name) + ", layout " +
                         std::to_string(static_cast<int>(layout)));
            Bytes decoded;
            int decodedWidth = 0, decodedHeight = 0;
            // The callback gets the width, the height and the byte count and returns where to
            // write; filling the buffer with 0x5a lets any byte the reader skips show up as a
            // mismatch.
            const Outcome<void> read = PngFile::read(
                file, layout, [&](int readWidth, int readHeight, std::size_t byteCount) {
                    decodedWidth = readWidth;
                    decodedHeight = readHeight;
                    decoded.assign(byteCount, 0x5a); // not zero: every byte must be written
                    return decoded.data();
                });
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(decodedWidth, width);
            EXPECT_EQ(decodedHeight, height);
            // The bytes must match exactly, including the float rounding of luminance, not merely
            // come close.
            EXPECT_EQ(decoded, formerTextureBytes(testCase.pixels, layout));
        }
        // A plain read into a picture must hold the same bytes as the premultipliedRgba layout.
        const Outcome<RgbaImage> image = PngFile::read(file);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(Bytes(image.value().bytes(), image.value().bytes() + image.value().byteCount()),
                  formerTextureBytes(testCase.pixels, PixelLayout::premultipliedRgba))
            << testCase.name << " as a picture";
    }
}

// A callback returning null must make the read fail with "no memory", both for a four-byte layout
// and for a one-byte one.
TEST_F(PngFileTest, AReadWithoutRoomForThePixelsFails) {
    const std::string file = writeBytes("fixture.png", rgbaFile);
    for (const PixelLayout layout : {PixelLayout::premultipliedRgba, PixelLayout::alpha}) {
        const Outcome<void> read = PngFile::read(
            file, layout, [](int, int, std::size_t) -> std::uint8_t * { return nullptr; });
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find("no memory"), std::string::npos) << read.error();
    }
}

TEST_F(PngFileTest, DamagedBytesInMemoryGiveAnErrorNamingWhereTheyCameFrom) {
    const Bytes truncated(rgbaFile.begin(), rgbaFile.begin() + 40);
    const std::string hello = "hello";
    // Cases: no bytes, plain text, a file cut after 40 bytes and a header too large for its data;
    // each must fail under the name it was given.
    const std::string_view cases[] = {
        {},
        hello,
        {reinterpret_cast<const char *>(truncated.data()), truncated.size()},
        {reinterpret_cast<const char *>(oversizedHeaderFile.data()), oversizedHeaderFile.size()},
    };
    for (const std::string_view bytes : cases) {
        Outcome<RgbaImage> image = PngFile::decode(bytes, "http://host/p.png");
        ASSERT_FALSE(image);
        // Position 0 means the message starts with the prefix, not merely that it contains it
        // somewhere.
        EXPECT_EQ(image.error().find("cannot read PNG file \"http://host/p.png\": "), 0u)
            << image.error();
    }
}

TEST_F(PngFileTest, ABudgetOfPixelsRefusesLargerPicturesFromTheirHeader) {
    const std::string_view palette(reinterpret_cast<const char *>(paletteFile.data()),
                                   paletteFile.size());
    // The third argument caps the number of pixels: the 2x1 picture passes at 2 and is refused at
    // 1, with a message giving its size and the cap.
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
    // 256x129 holds 33024 pixels; the loops fill 1 + 2 + ... + 256 = 32896 of them, all of row 127
    // and 128 pixels of row 128, while the rest keep their constructed value.
    RgbaImage picture(256, 129);
    int index = 0;
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int level = 0; level <= alpha; ++level, ++index) {
            auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
            // Green is alpha minus level, so every colour stays at or below its alpha, which is
            // what makes the value a valid premultiplied one.
            picture.setPixel(index % 256, index / 256,
                             {byte(level), byte(alpha - level), byte(level / 2), byte(alpha)});
        }
    }
    ASSERT_TRUE(PngFile::write(path("all.png"), picture));
    Outcome<RgbaImage> read = PngFile::read(path("all.png"));
    ASSERT_TRUE(read) << read.error();
    // Exact equality: no premultiplied value may drift by even one level through the
    // straight-alpha file.
    EXPECT_TRUE(read.value() == picture);
}

TEST_F(PngFileTest, DamagedFilesGiveAnErrorNamingTheFile) {
    RgbaImage picture(8, 8);
    picture.setPixel(3, 3, {10, 20, 30, 40});
    ASSERT_TRUE(PngFile::write(path("good.png"), picture));
    const Bytes good = readBytes("good.png");
    ASSERT_GT(good.size(), 60u);

    // Keeping half of a written file cuts it inside its chunks while leaving the signature intact.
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
        // The fixed prefix takes 25 characters besides the name, so this asks for a reason of at
        // least two characters after it.
        EXPECT_GT(image.error().size(), file.size() + 26) << "no reason given";
        if (testCase.reason != nullptr) {
            EXPECT_NE(image.error().find(testCase.reason), std::string::npos) << image.error();
        }
    }
}

// The message must carry the system's reason for a missing file right after the quoted name.
TEST_F(PngFileTest, MissingFileIsAnError) {
    Outcome<RgbaImage> image = PngFile::read(path("absent.png"));
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().find("absent.png\": No such file or directory"), std::string::npos)
        << image.error();
}

// A write into a folder that does not exist must fail with the path in its message.
TEST_F(PngFileTest, WriteFailuresAreReportedAndLeaveNoFile) {
    RgbaImage picture(2, 2);
    Outcome<void> intoMissingFolder = PngFile::write(path("missing/picture.png"), picture);
    ASSERT_FALSE(intoMissingFolder);
    EXPECT_NE(intoMissingFolder.error().find("missing/picture.png"), std::string::npos);

    // A default-constructed picture is refused, and no file may be left at its path.
    Outcome<void> empty = PngFile::write(path("empty.png"), RgbaImage());
    ASSERT_FALSE(empty);
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));
}

} // namespace
