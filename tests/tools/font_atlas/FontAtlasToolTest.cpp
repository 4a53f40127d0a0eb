// The font-atlas tool, run the way tools/font_atlas/regenerate.sh runs it for the bundle: the
// fonts it writes load into a drawing store and are well formed, their atlases hold each glyph
// inside the cell its coordinates name, the labels are centred, and bad input fails without
// leaving a document behind. Pixels are not compared with checked-in files: a FreeType update
// may move them.
#include "tests/support/BundleDocuments.h"
#include "tests/support/TemporaryFolder.h"

#include "platform/image/PngFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorlund;

namespace {

const std::string tool = FONT_ATLAS_TOOL;
const std::string script = std::string(VORLUND_SOURCE_DIR) + "/tools/font_atlas/regenerate.sh";
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";

// The exit status of the command, or -1 when it did not exit.
int run(const std::string &command) {
    // std::system returns a wait status, so a command killed by a signal gives -1, which no case
    // expects. Standard error is discarded so that the failures the tests provoke print nothing.
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the dialog font's characters: 0x21 to 0x7e (94 characters), then 0xa0 to 0xff (96), so
// 190 in all. The space 0x20 is left out, but the no-break space 0xa0 is kept, and the ink check
// below excuses it.
std::wstring latinHintCharacters() {
    std::wstring characters;
    for (wchar_t character = 0x21; character <= 0x7e; ++character) {
        characters += character;
    }
    for (wchar_t character = 0xa0; character <= 0xff; ++character) {
        characters += character;
    }
    return characters;
}

class FontAtlasToolTest : public ::testing::Test {
protected:
    // The script runs once for the suite.
    static void SetUpTestSuite() {
        // One folder, filled once, serves every test of the suite. regenerated keeps the script's
        // exit status, so each test asserts it is 0 before reading. The quotes around each path
        // let paths with spaces pass through the shell.
        output = new testsupport::TemporaryFolder;
        regenerated =
            run("bash '" + script + "' --tool '" + tool + "' '" + output->path().string() + "'");
    }
    static void TearDownTestSuite() {
        delete output;
        output = nullptr;
    }

    // A picture that cannot be read records a non-fatal failure and comes back empty. The caller's
    // later size or font checks then fail, and no pixel is read out of range.
    static platform::RgbaImage picture(const std::string &name) {
        platform::Outcome<platform::RgbaImage> read =
            platform::PngFile::read((output->path() / name).string());
        EXPECT_TRUE(read) << name;
        return read ? read.value() : platform::RgbaImage();
    }

    // Both members are static inline, so the suite's setup, teardown and tests share them without
    // a separate definition.
    static inline testsupport::TemporaryFolder *output = nullptr;
    static inline int regenerated = -1;
};

TEST_F(FontAtlasToolTest, RegenerationWritesWellFormedFontsWhoseCellsHoldTheirGlyphs) {
    ASSERT_EQ(regenerated, 0);
    struct Case {
        const char *document;
        MUniqueId textBuffer;
        std::wstring characters;
    } cases[] = {
        {"zelvora_font", static_cast<MUniqueId>(0x887d8a2c677f6eeeull), L"0123456789.-"},
        {"DialogFont20", static_cast<MUniqueId>(0xea8918c7e8db2fbaull), latinHintCharacters()},
    };
    // Each document is read into its own fresh scene store, so the two fonts cannot see each
    // other's parts.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.document);
        testsupport::SceneStore scene;
        testsupport::readDocument(scene, output->path() / (std::string(test.document) + ".xml"),
                                  scene.contextReference);
        const testsupport::LoadedFont font = testsupport::loadedFont(scene, test.textBuffer);
        EXPECT_EQ(font.buffer.getPartOf(), scene.contextReference);
        EXPECT_EQ(font.buffer.characters.text(), test.characters);
        EXPECT_EQ(font.buffer.url.toUtf8(), std::string(test.document) + ".png");
        EXPECT_EQ(font.buffer.lineHeight, 1.0f);
        EXPECT_EQ(font.buffer.spacing, 0.0f);
        EXPECT_GT(font.buffer.spaceWidth, 0.0f);

        const platform::RgbaImage atlas = picture(font.buffer.url.toUtf8());
        ASSERT_TRUE(testsupport::isWellFormedFont(font, atlas.width(), atlas.height()));
        // Every glyph (the no-break space aside) has ink in its cell, and no ink lies anywhere
        // else: coordinates that pointed beside the glyphs would fail one or the other.
        std::vector<bool> inCell(static_cast<std::size_t>(atlas.width()) * atlas.height());
        for (std::size_t glyph = 0; glyph < test.characters.size(); ++glyph) {
            // texCoordNumbers holds 8 floats per glyph. The cell's left edge comes from t[0], its
            // top from t[1], its right from t[2] and its bottom from t[5]. Each is scaled to
            // pixels, so u 0.25 on a 256-wide atlas gives column 64. The cell covers [left, right)
            // by [top, bottom).
            const float *t = &font.texCoordNumbers[8 * glyph];
            const int left = static_cast<int>(std::lround(t[0] * atlas.width()));
            const int right = static_cast<int>(std::lround(t[2] * atlas.width()));
            const int top = static_cast<int>(std::lround(t[1] * atlas.height()));
            const int bottom = static_cast<int>(std::lround(t[5] * atlas.height()));
            int ink = 0;
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    // Marking every pixel of every cell lets the second pass treat anything
                    // unmarked as outside all glyphs.
                    inCell[static_cast<std::size_t>(y) * atlas.width() + x] = true;
                    ink += atlas.pixel(x, y).alpha > 0 ? 1 : 0;
                }
            }
            // Every glyph but U+00A0 must have ink. On a failure the code point is printed in hex.
            EXPECT_EQ(ink > 0, test.characters[glyph] != 0xa0)
                << "U+" << std::hex << static_cast<unsigned>(test.characters[glyph]);
        }
        // Counts pixels with any alpha that no cell covers. A single one fails the case.
        int strayInk = 0;
        for (int y = 0; y < atlas.height(); ++y) {
            for (int x = 0; x < atlas.width(); ++x) {
                const bool covered = atlas.pixel(x, y).alpha > 0;
                strayInk += covered && !inCell[static_cast<std::size_t>(y) * atlas.width() + x];
            }
        }
        EXPECT_EQ(strayInk, 0);
    }
}

TEST_F(FontAtlasToolTest, LabelsAreCentredInWhiteAtTheirOpacity) {
    ASSERT_EQ(regenerated, 0);
    struct Case {
        const char *name;
        int alpha; // the strongest alpha: full coverage at the label's opacity
    } cases[] = {
        {"unit_field", 255}, {"unit_acceleration", 255}, {"hold_on", 255}, {"hold_off", 89}};
    for (const Case &test : cases) {
        // Each label is checked at two sizes: plain at 128x64, and the -pad picture at twice that,
        // 256x128.
        for (const auto &[suffix, width, height] :
             {std::tuple{"", 128, 64}, std::tuple{"-pad", 256, 128}}) {
            const std::string name = std::string(test.name) + suffix + ".png";
            SCOPED_TRACE(name);
            const platform::RgbaImage label = picture(name);
            ASSERT_EQ(label.width(), width);
            ASSERT_EQ(label.height(), height);
            // left starts at width and right at -1. A picture with no ink keeps left above right,
            // and the centring check then fails.
            int left = width, right = -1, strongest = 0;
            bool white = true;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const platform::RgbaImage::Pixel pixel = label.pixel(x, y);
                    if (pixel.alpha > 0) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        strongest = std::max<int>(strongest, pixel.alpha);
                        // Premultiplied white: every colour equals the alpha.
                        white = white && pixel.red == pixel.alpha && pixel.blue == pixel.alpha;
                    }
                }
            }
            EXPECT_TRUE(white);
            EXPECT_NEAR(strongest, test.alpha, 1);
            // The ink's middle lies on the picture's middle to within a pixel or two of the
            // glyphs' side bearings, scaled with the picture.
            EXPECT_NEAR((left + right + 1) / 2.0, width / 2.0, width / 32.0);
        }
    }
    // The script puts the DejaVu licence beside the fonts and labels it writes.
    EXPECT_TRUE(std::filesystem::is_regular_file(output->path() / "DejaVu-LICENSE.txt"));
}

TEST(FontAtlasToolFailureTest, BadInputFailsAndWritesNoDocument) {
    // These are the options shared by the font cases. The identifier case spells them out itself
    // so that it can set --text-buffer-id to 0.
    const std::string fontOptions = " --line-height 20 --name font --text-buffer-id 0x1"
                                    " --vertices-id 0x2 --tex-coords-id 0x3";
    struct Case {
        const char *what;
        std::string arguments;
        int status;
    } cases[] = {
        {"a character the face lacks",
         "font --face " + dejavu + "DejaVuSans.ttf --characters 'A\xe4\xb8\x80'" + fontOptions, 1},
        {"a file that is no font", "font --face '" + script + "' --characters A" + fontOptions, 1},
        {"an identifier of 0",
         "font --face " + dejavu +
             "DejaVuSans.ttf --characters A --line-height 20 --name font"
             " --text-buffer-id 0 --vertices-id 0x2 --tex-coords-id 0x3",
         2},
        {"a missing option", "font --face " + dejavu + "DejaVuSans.ttf" + fontOptions, 2},
        {"a label wider than its picture",
         "label --face " + dejavu + "DejaVuSans.ttf --line-height 40 --text WWWWWW --size 64x64",
         1},
        {"an unknown command", "atlas --face " + dejavu + "DejaVuSans.ttf", 2},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        testsupport::TemporaryFolder folder;
        const std::string outputs = " --output-directory '" + folder.path().string() + "'";
        // rfind at position 0 tests whether the arguments start with "label". The label command
        // writes one file named by --output; the others take an output directory.
        const bool label = test.arguments.rfind("label", 0) == 0;
        EXPECT_EQ(
            run("'" + tool + "' " + test.arguments +
                (label ? " --output '" + (folder.path() / "label.png").string() + "'" : outputs)),
            test.status);
        // After any failure the folder must still be empty: neither a document nor a picture may
        // be left behind.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

} // namespace
