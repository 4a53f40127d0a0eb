#include "platform/ui/InterfaceFace.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/TextMetrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// Both weights in one atlas, built, with the boxes drawn into its pixels.
class InterfaceFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
            faces.emplace_back(atlas, weight, 34, ImFontConfig());
        }
        atlas.GetTexDataAsAlpha8(&coverage, &width, &height);
        for (const InterfaceFace &face : faces) {
            face.drawMissingGlyph(atlas, coverage, width);
        }
    }

    ImFontAtlas atlas;
    std::vector<InterfaceFace> faces;
    unsigned char *coverage = nullptr;
    int width = 0;
    int height = 0;
};

// What a user of German or English types: ASCII, Latin-1, and the characters of the keyboard
// layouts' further levels and of the Windows code page the desktop's texts come in.
TEST_F(InterfaceFaceTest, EveryTypedCharacterHasAGlyphOfItsOwn) {
    std::vector<ImWchar> typed;
    for (ImWchar c = 0x21; c <= 0x7E; ++c) {
        typed.push_back(c);
    }
    for (ImWchar c = 0xA1; c <= 0xFF; ++c) {
        typed.push_back(c);
    }
    for (ImWchar c : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178,
                      0x0142, 0x0131, 0x017F, 0x2190, 0x2193, 0x215B, 0x2126}) {
        typed.push_back(c);
    }
    for (const InterfaceFace &face : faces) {
        for (ImWchar c : typed) {
            const ImFontGlyph *glyph = face.font()->FindGlyphNoFallback(c);
            ASSERT_NE(glyph, nullptr) << "U+" << std::hex << c;
            EXPECT_TRUE(glyph->Visible) << "U+" << std::hex << c;
        }
    }
}

// The inked runs (coverage above half) along a line of the atlas's pixels.
int inkedRuns(const unsigned char *coverage, int from, int count, int step) {
    int runs = 0;
    bool inked = false;
    for (int i = 0; i < count; ++i) {
        const bool now = coverage[from + i * step] > 128;
        runs += now && !inked ? 1 : 0;
        inked = now;
    }
    return runs;
}

// A character the face lacks is drawn as the face's missing-glyph box: a glyph wider than an
// "i", standing where a capital stands, a hollow rectangle. It is never the question mark.
TEST_F(InterfaceFaceTest, ACharacterTheFaceLacksIsTheMissingGlyphBox) {
    for (const InterfaceFace &face : faces) {
        ImFont &font = *face.font();
        for (ImWchar lacking : {0x4E2D, 0x0E01, 0xFFFD, 0x0001}) {
            const ImFontGlyph *glyph = font.FindGlyph(lacking);
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->Codepoint, missingGlyphCharacter) << "U+" << std::hex << lacking;
        }
        const ImFontGlyph &box = *font.FindGlyph(0x4E2D);
        ASSERT_NE(&box, font.FindGlyph('?'));
        EXPECT_GT(box.AdvanceX, font.FindGlyph('i')->AdvanceX);
        EXPECT_NEAR(box.Y0, font.FindGlyph('H')->Y0, 2);
        // Its pixels in the atlas: across its middle row the two sides, down its middle column
        // the top and the bottom, nothing between.
        const int left = static_cast<int>(box.U0 * static_cast<float>(width) + 0.5f);
        const int right = static_cast<int>(box.U1 * static_cast<float>(width) + 0.5f);
        const int top = static_cast<int>(box.V0 * static_cast<float>(height) + 0.5f);
        const int bottom = static_cast<int>(box.V1 * static_cast<float>(height) + 0.5f);
        ASSERT_GT(right - left, 8);
        ASSERT_GT(bottom - top, 8);
        const int middleRow = (top + bottom) / 2, middleColumn = (left + right) / 2;
        EXPECT_EQ(inkedRuns(coverage, middleRow * width + left, right - left, 1), 2);
        EXPECT_EQ(inkedRuns(coverage, top * width + middleColumn, bottom - top, width), 2);
    }
}

// Measuring agrees with drawing: the euro sign takes its own width, not the question mark's.
TEST(InterfaceFaceMetricsTest, TheEuroSignIsMeasuredAsItself) {
    EXPECT_NE(measureText("\u20ac", 17, FontWeight::regular).width,
              measureText("?", 17, FontWeight::regular).width);
    EXPECT_EQ(measureText("\u4e2d", 17, FontWeight::regular).width,
              measureText("\u4e8c", 17, FontWeight::regular).width);
    EXPECT_NE(measureText("\u4e2d", 17, FontWeight::regular).width,
              measureText("?", 17, FontWeight::regular).width);
}

// A face whose file cannot be used: the toolkit's built-in face stands in, drawable once the
// atlas is built, and the log names the file and why. Each row runs in a process of its own:
// the toolkit ends the process on bytes it cannot take.
TEST(InterfaceFaceFileTest, AFontFileThatCannotBeUsedGivesTheBuiltInFont) {
    testsupport::TemporaryFolder folder;
    const std::string text = (folder.path() / "text.ttf").string();
    std::ofstream(text) << "not a font\n";
    // The header and the table directory whole, the tables they list cut off.
    const std::string truncated = (folder.path() / "truncated.ttf").string();
    {
        std::ifstream whole(fontFile(FontWeight::regular), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(whole), {});
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 1000);
    }
    struct Case {
        const char *name;
        std::vector<std::string> files;
        // The process's descriptor limit is what it holds: no file can be opened.
        bool noDescriptorLeft;
        const char *why;
    };
    const Case cases[] = {
        {"no descriptor left",
         {fontFile(FontWeight::regular), fontFile(FontWeight::bold)},
         true,
         "cannot be opened (Too many open files)"},
        // Made twice, as the renderer and the text metrics each make the face: said once.
        {"a text file named .ttf",
         {text, text},
         false,
         "is not a TrueType font (not a font FreeType reads)"},
        {"a truncated font",
         {truncated},
         false,
         "is not a TrueType font (not a font FreeType reads)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int logPipe[2];
        ASSERT_EQ(pipe2(logPipe, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string log;
            platform::setLogObserver(
                [&](platform::LogLevel, const std::string &line) { log += line + "\n"; });
            if (c.noDescriptorLeft) {
                // open answers the lowest free number: every one below it is in use.
                const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
                close(lowestFree);
                const rlimit limit{rlim_t(lowestFree), rlim_t(lowestFree)};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            bool drawable = false;
            {
                ImFontAtlas atlas;
                std::vector<InterfaceFace> faces;
                for (const std::string &file : c.files) {
                    faces.emplace_back(atlas, file.c_str(), 20.0f, ImFontConfig());
                }
                drawable = atlas.Build();
                for (const InterfaceFace &face : faces) {
                    drawable = drawable && face.font() != nullptr && face.font()->IsLoaded();
                }
            }
            const bool told = write(logPipe[1], log.data(), log.size()) == ssize_t(log.size());
            _exit(drawable && told ? 0 : 1);
        }
        close(logPipe[1]);
        EXPECT_EQ(testsupport::waitForEnd(child, std::chrono::seconds(60), "the faces"), 0);
        std::string log;
        char buffer[4096];
        for (ssize_t count; (count = read(logPipe[0], buffer, sizeof buffer)) > 0;) {
            log.append(buffer, static_cast<std::size_t>(count));
        }
        close(logPipe[0]);
        for (const std::string &file : c.files) {
            const std::string line =
                "font " + file + " " + c.why + "; drawing with the built-in font\n";
            const std::size_t first = log.find(line);
            EXPECT_NE(first, std::string::npos) << log;
            EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
        }
    }
}

} // namespace
