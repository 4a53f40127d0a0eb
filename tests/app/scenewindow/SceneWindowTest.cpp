// The scene-window program, run headless: the frames it writes for the sample document are the
// renderer's reference picture of the same scene, and a document it cannot read ends it with
// status 1, no frames and a message that says where in the document the fault lies.
#include "platform/image/PngFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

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

TEST(SceneWindowTest, ADocumentItCannotReadEndsItWithoutFrames) {
    testsupport::TemporaryFolder folder;
    const std::filesystem::path broken = folder.path() / "broken.xml";
    std::ofstream(broken) << "<MetaStore modelId=\"b6d2815c54e35037\"><GLWindow width=\"1\">";
    const std::filesystem::path missing = folder.path() / "missing.xml";
    for (const std::filesystem::path &document : {broken, missing}) {
        const std::string prefix = (folder.path() / "frame").string();
        EXPECT_EQ(testsupport::runProgram(
                      {SCENE_WINDOW_PROGRAM, "--headless", "--output", prefix, document.string()}),
                  1)
            << document;
        EXPECT_FALSE(std::filesystem::exists(prefix + "-1.png")) << document;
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
