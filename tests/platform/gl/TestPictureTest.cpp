/*
 * Renders the fixed test picture in a headless OpenGL ES context and checks it in three ways:
 * pixel by pixel, after a round trip through a PNG file, and through the program's own
 * render-to-file path. One context is opened for the whole suite and shared by every test through
 * a static pointer, and SetUp stops each test early when opening failed. Probes compare pixels
 * with closeTo, so small rendering differences pass, while the PNG round trips compare whole
 * images exactly.
 */
#include "platform/gl/TestPicture.h"

#include "platform/image/PngFile.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using platform::HeadlessGLContext;
using platform::Outcome;
using platform::PngFile;
using platform::RgbaImage;
using platform::TestPicture;

namespace {

using testsupport::closeTo;

class TestPictureTest : public ::testing::Test {
protected:
    // An ASSERT inside this static function only returns from it, leaving _context null, so a
    // failed open is then reported by SetUp for every test instead of crashing them; release()
    // hands the context to the raw pointer that TearDownTestSuite deletes.
    static void SetUpTestSuite() {
        Outcome<std::unique_ptr<HeadlessGLContext>> opened =
            HeadlessGLContext::open(HeadlessGLContext::VideoDriver::offscreen);
        ASSERT_TRUE(opened) << opened.error();
        _context = std::move(opened).value().release();
    }
    static void TearDownTestSuite() {
        delete _context;
        _context = nullptr;
    }
    void SetUp() override { ASSERT_NE(_context, nullptr) << "no OpenGL ES context"; }

    static HeadlessGLContext *_context;
};

HeadlessGLContext *TestPictureTest::_context = nullptr;

TEST_F(TestPictureTest, PixelsLandWhereTheyWereDrawnTopRowFirst) {
    Outcome<RgbaImage> rendered = TestPicture::render(*_context);
    ASSERT_TRUE(rendered) << rendered.error();
    const RgbaImage &picture = rendered.value();
    ASSERT_EQ(picture.width(), TestPicture::width);
    ASSERT_EQ(picture.height(), TestPicture::height);

    // Rows are counted from the top: a marker found near the top and background at its mirror row
    // near the bottom shows the picture was not read upside down.
    constexpr int right = TestPicture::width - 1;
    constexpr int bottom = TestPicture::height - 1;
    constexpr auto centre = TestPicture::centre;
    constexpr auto marker = TestPicture::marker;
    // The marker's middle pixel is probed rather than its edge, so a half-pixel shift in
    // rasterising still lands inside it.
    constexpr int markerX = marker.left + marker.width / 2;
    constexpr int markerY = marker.top + marker.height / 2;
    struct Probe {
        const char *place;
        int x;
        int y;
        RgbaImage::Pixel expected;
    } probes[] = {
        {"top-left corner", 0, 0, TestPicture::background},
        {"top-right corner", right, 0, TestPicture::background},
        {"bottom-left corner", 0, bottom, TestPicture::background},
        {"bottom-right corner", right, bottom, TestPicture::background},
        {"centre", TestPicture::width / 2, TestPicture::height / 2, TestPicture::centreColour},
        {"centre quad, first pixel", centre.left, centre.top, TestPicture::centreColour},
        {"centre quad, last pixel", centre.left + centre.width - 1, centre.top + centre.height - 1,
         TestPicture::centreColour},
        {"left of the centre quad", centre.left - 1, centre.top, TestPicture::background},
        {"below the centre quad", centre.left, centre.top + centre.height, TestPicture::background},
        {"marker, near the top", markerX, markerY, TestPicture::markerColour},
        {"marker's mirror image, near the bottom", markerX, bottom - markerY,
         TestPicture::background},
    };
    for (const Probe &probe : probes) {
        EXPECT_PRED2(closeTo, picture.pixel(probe.x, probe.y), probe.expected)
            << probe.place << " at " << probe.x << ", " << probe.y;
    }

    // Every pixel is scanned, not just the probes, since the hidden quad could show through
    // anywhere it overlaps.
    int hiddenPixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            hiddenPixels += closeTo(picture.pixel(x, y), TestPicture::hiddenColour) ? 1 : 0;
        }
    }
    EXPECT_EQ(hiddenPixels, 0) << "the depth test let the quad behind the centre through";
}

TEST_F(TestPictureTest, WrittenPngReadsBackAsRendered) {
    Outcome<RgbaImage> rendered = TestPicture::render(*_context);
    ASSERT_TRUE(rendered) << rendered.error();
    const std::string path = (testsupport::testOutputDirectory() / "test-picture.png").string();
    Outcome<void> written = PngFile::write(path, rendered.value());
    ASSERT_TRUE(written) << written.error();

    Outcome<RgbaImage> read = PngFile::read(path);
    ASSERT_TRUE(read) << read.error();
    // Exact equality: the PNG must give back every byte of the rendered picture, not merely close
    // colours.
    EXPECT_TRUE(read.value() == rendered.value());
}

// The program's own path: a context of its own, then the file.
TEST_F(TestPictureTest, RenderToPngFileWritesThePicture) {
    const std::string path = (testsupport::testOutputDirectory() / "instrument-frame.png").string();
    // Removing the file first stops a picture left by an earlier run from passing the read-back
    // below.
    std::filesystem::remove(path);
    Outcome<void> written =
        TestPicture::renderToPngFile(path, HeadlessGLContext::VideoDriver::offscreen);
    ASSERT_TRUE(written) << written.error();
    // renderToPngFile works in a context of its own, so the suite's context is made current again
    // before it renders the comparison picture.
    ASSERT_TRUE(_context->makeCurrent());

    Outcome<RgbaImage> read = PngFile::read(path);
    ASSERT_TRUE(read) << read.error();
    Outcome<RgbaImage> rendered = TestPicture::render(*_context);
    ASSERT_TRUE(rendered) << rendered.error();
    EXPECT_TRUE(read.value() == rendered.value());
}

TEST_F(TestPictureTest, UnwritableFileIsReported) {
    Outcome<void> written = TestPicture::renderToPngFile(
        (testsupport::testOutputDirectory() / "no-such-folder" / "frame.png").string(),
        HeadlessGLContext::VideoDriver::offscreen);
    ASSERT_FALSE(written);
    // The message must name the folder that does not exist, so the error points at the path that
    // failed.
    EXPECT_NE(written.error().find("no-such-folder"), std::string::npos) << written.error();
}

} // namespace
