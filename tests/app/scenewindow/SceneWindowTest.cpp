// The scene-window program, run headless: the frames it writes for the sample document are the
// renderer's reference picture of the same scene, and a document it cannot read, or one whose
// frame would take more draws than a scene may, ends it with status 1, no frames and a message
// that says where in the document the fault lies or which limit it passes.
#include "platform/image/PngFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ProxyScenes.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path sourceFolder = VORLUND_SOURCE_DIR;

TEST(SceneWindowTest, HeadlessFramesShowTheRenderersPictureOfTheScene) {
    testsupport::TemporaryFolder output;
    const std::string prefix = (output.path() / "frame").string();
    ASSERT_EQ(testsupport::runProgram({SCENE_WINDOW_PROGRAM, "--headless", "--frames", "3",
                                       "--output", prefix,
                                       (sourceFolder / "app/scenewindow/viewports.xml").string()}),
              0);
    for (int frame = 1; frame <= 3; ++frame) {
        auto picture = platform::PngFile::read(prefix + "-" + std::to_string(frame) + ".png");
        ASSERT_TRUE(picture) << picture.error();
        EXPECT_TRUE(testsupport::matchesReference(
            picture.value(), sourceFolder / "tests/vorlund/framework/opengl/golden",
            "viewports.png"))
            << "frame " << frame;
        // The nested viewport, 20 x 10 at (15, 15), and the window beside the outer one.
        EXPECT_PRED2(testsupport::closeTo, picture.value().pixel(34, 24),
                     (platform::RgbaImage::Pixel{0x30, 0xc0, 0x40, 0xff}));
        EXPECT_PRED2(testsupport::closeTo, picture.value().pixel(70, 30),
                     (platform::RgbaImage::Pixel{0x20, 0x30, 0x60, 0xff}));
    }
}

// Each ends the program at once, with status 1, a message naming the document and no frame: a
// FIFO would hold it in open() until something wrote into it.
TEST(SceneWindowTest, ADocumentItCannotReadEndsItWithoutFrames) {
    testsupport::TemporaryFolder folder;
    const std::filesystem::path broken = folder.path() / "broken.xml";
    std::ofstream(broken) << "<MetaStore modelId=\"b6d2815c54e35037\"><GLWindow width=\"1\">";
    const std::filesystem::path fifo = folder.path() / "fifo.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct Case {
        std::filesystem::path document;
        std::string message;
    } cases[] = {
        {broken, "unexpected end of stream"},
        {folder.path() / "missing.xml", "cannot open: No such file or directory"},
        {fifo, "cannot read: not a regular file"},
        {folder.path(), "cannot read: not a regular file"},
    };
    const std::string prefix = (folder.path() / "frame").string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document);
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
            {SCENE_WINDOW_PROGRAM, "--headless", "--output", prefix, c.document.string()}, {},
            std::chrono::seconds(60));
        EXPECT_EQ(end.status, 1) << end.errors;
        EXPECT_EQ(end.errors, "scene-window: " + c.document.string() + ": " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png"));
    }
}

// Containers whose proxies show the container before them ask for draws that grow as the
// fan-out to the power of the levels, from a few kilobytes: past the limit of a frame's draws
// the scene is refused when it is read; below it, and along a chain of proxies that is long but
// draws once per level, it is drawn.
TEST(SceneWindowTest, AScenePastTheDrawsOfAFrameIsRefused) {
    testsupport::TemporaryFolder folder;
    const struct Case {
        int levels;
        int fanOut;
        int step;
        bool drawn;
    } cases[] = {
        {10, 2, 0, true},  // 5,121 draws
        {11, 2, 0, false}, // 10,241
        {39, 2, 0, false}, // 2^39 draws of the quad
        {7, 3, 0, true},   // 8,750
        {8, 3, 0, false},  // 26,246
        {25, 3, 0, false}, // 3^25 draws of the quad
        {30, 1, 2, true},  // 66: one proxy a level, each moving the quad by (2, 2)
    };
    constexpr platform::RgbaImage::Pixel red{255, 0, 0, 255}, black{0, 0, 0, 255};
    for (const Case &c : cases) {
        const std::string name =
            "fan-out-" + std::to_string(c.fanOut) + "-levels-" + std::to_string(c.levels);
        SCOPED_TRACE(name);
        const std::filesystem::path document = folder.path() / (name + ".xml");
        std::ofstream(document) << testsupport::fanOutScene(c.levels, c.fanOut, c.step);
        const std::string prefix = (folder.path() / name).string();
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
            {SCENE_WINDOW_PROGRAM, "--headless", "--output", prefix, document.string()}, {},
            std::chrono::seconds(60));
        if (!c.drawn) {
            EXPECT_EQ(end.status, 1) << end.errors;
            EXPECT_EQ(end.errors, "scene-window: " + document.string() +
                                      ": one frame of the scene would take more than 10000 "
                                      "draws, the most a scene may take\n");
            EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png"));
            continue;
        }
        ASSERT_EQ(end.status, 0) << end.errors;
        const auto picture = platform::PngFile::read(prefix + "-1.png");
        ASSERT_TRUE(picture) << picture.error();
        // The 10 x 10 quad, moved by every proxy on the way to it.
        const int corner = c.step * c.levels;
        EXPECT_PRED2(testsupport::closeTo, picture.value().pixel(corner + 5, corner + 5), red);
        EXPECT_PRED2(testsupport::closeTo, picture.value().pixel(corner + 12, corner + 5), black);
        if (corner > 0) {
            EXPECT_PRED2(testsupport::closeTo, picture.value().pixel(5, 5), black);
        }
    }
}

// A duplicate id was named only by the store's code ("a class that cannot be created or used
// here"): the message names the id and the line of the element that repeats it.
TEST(SceneWindowTest, ADuplicateIdIsNamedWithItsLine) {
    testsupport::TemporaryFolder folder;
    const std::filesystem::path document = folder.path() / "duplicate.xml";
    std::ofstream(document) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<MetaStore modelId=\"b6d2815c54e35037\">\n"
                               "  <GLWindow _id=\"7a\" backgroundColor=\"540041471\">\n"
                               "    <GLViewport x=\"10\" y=\"10\" width=\"60\" height=\"40\"/>\n"
                               "    <GLViewport _id=\"7a\" x=\"80\" y=\"10\" width=\"60\"\n"
                               "                height=\"40\"/>\n"
                               "  </GLWindow>\n"
                               "</MetaStore>\n";
    const std::string prefix = (folder.path() / "frame").string();
    const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
        {SCENE_WINDOW_PROGRAM, "--headless", "--output", prefix, document.string()});
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.errors, "scene-window: " + document.string() +
                              ": line 5: the GLViewport's _id \"7a\" is a duplicate: an object of "
                              "another class has it already\n");
    EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png"));
}

} // namespace
