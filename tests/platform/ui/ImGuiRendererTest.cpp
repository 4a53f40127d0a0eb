#include "platform/ui/ImGuiRenderer.h"

#include "platform/gl/OffscreenGLSurface.h"
#include "tests/support/ReferenceImage.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace platform::ui;
using platform::OffscreenGLSurface;
using platform::Outcome;
using platform::RgbaImage;
using Pixel = RgbaImage::Pixel;
using testsupport::closeTo;

namespace {

// A 20 x 15 point frame at two pixels a point, with a white texture for flat colours and a
// draw list made by hand, so that each command's offsets and clip rectangle are known.
class ImGuiRendererTest : public ::testing::Test {
protected:
    static constexpr float scale = 2;
    static constexpr int width = 40;
    static constexpr int height = 30;

    void SetUp() override { openSurface(width, height); }

    // A framebuffer of that many pixels, cleared to black, with the white texture.
    void openSurface(int pixelWidth, int pixelHeight) {
        if (_surface && _surface->makeCurrent()) {
            glDeleteTextures(1, &_white);
        }
        Outcome<std::unique_ptr<OffscreenGLSurface>> surface =
            OffscreenGLSurface::open(pixelWidth, pixelHeight);
        ASSERT_TRUE(surface) << surface.error();
        _surface = std::move(surface).value();
        ASSERT_TRUE(_surface->makeCurrent());
        _surface->bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const std::uint8_t white[] = {255, 255, 255, 255};
        glGenTextures(1, &_white);
        glBindTexture(GL_TEXTURE_2D, _white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, 0);
        _vertices.clear();
        _indices.clear();
        _commands.clear();
    }

    void TearDown() override {
        if (_surface && _surface->makeCurrent()) {
            glDeleteTextures(1, &_white);
        }
    }

    // Four vertices of an axis-aligned quad in points.
    void addQuad(float left, float top, float right, float bottom, ImU32 colour) {
        for (const ImVec2 &corner :
             {ImVec2(left, top), ImVec2(right, top), ImVec2(right, bottom), ImVec2(left, bottom)}) {
            _vertices.push_back(ImDrawVert{corner, ImVec2(0.5f, 0.5f), colour});
        }
    }

    void addCommand(ImVec4 clip, unsigned vertexOffset, unsigned indexOffset) {
        ImDrawCmd command;
        command.ClipRect = clip;
        command.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(_white));
        command.VtxOffset = vertexOffset;
        command.IdxOffset = indexOffset;
        command.ElemCount = 6;
        _commands.push_back(command);
    }

    // Over the whole framebuffer, which shows displaySize points (by default 20 x 15).
    void render(ImVec2 displaySize = ImVec2(width / scale, height / scale)) {
        ImDrawList list(nullptr);
        for (const ImDrawVert &vertex : _vertices) {
            list.VtxBuffer.push_back(vertex);
        }
        for (ImDrawIdx index : _indices) {
            list.IdxBuffer.push_back(index);
        }
        for (const ImDrawCmd &command : _commands) {
            list.CmdBuffer.push_back(command);
        }
        ImDrawList *lists[] = {&list};
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.TotalVtxCount = list.VtxBuffer.Size;
        data.TotalIdxCount = list.IdxBuffer.Size;
        data.DisplayPos = ImVec2(0, 0);
        data.DisplaySize = displaySize;
        ImGuiRenderer::render(data, _surface->pixelWidth(), _surface->pixelHeight());
    }

    RgbaImage frame() {
        Outcome<RgbaImage> pixels = _surface->readPixels();
        EXPECT_TRUE(pixels) << pixels.error();
        return pixels ? pixels.value() : RgbaImage();
    }

    std::unique_ptr<OffscreenGLSurface> _surface;
    GLuint _white = 0;
    std::vector<ImDrawVert> _vertices;
    std::vector<ImDrawIdx> _indices;
    std::vector<ImDrawCmd> _commands;
};

// Two commands on one list: red over the whole frame clipped to the top-left quarter, then
// green over the bottom third through a vertex offset whose indices start again at 0. A
// renderer that ignored the vertex offset would draw red everywhere; one that did not flip the
// clip rectangle's rows would put the red at the bottom.
TEST_F(ImGuiRendererTest, ClipsEachCommandAndHonoursItsVertexOffset) {
    addQuad(0, 0, 20, 15, IM_COL32(255, 0, 0, 255));
    addQuad(0, 10, 20, 15, IM_COL32(0, 255, 0, 255));
    _indices = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    addCommand(ImVec4(0, 0, 10, 8), 0, 0);
    addCommand(ImVec4(0, 0, 20, 15), 4, 6);
    render();
    const RgbaImage image = frame();
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    const struct {
        int x, y;
        Pixel expected;
    } probes[] = {
        {2, 2, red},    {19, 15, red},  {21, 2, black},  {2, 17, black},
        {30, 8, black}, {2, 21, green}, {38, 28, green},
    };
    for (const auto &probe : probes) {
        EXPECT_TRUE(closeTo(image.pixel(probe.x, probe.y), probe.expected))
            << "(" << probe.x << ", " << probe.y
            << "): " << ::testing::PrintToString(image.pixel(probe.x, probe.y));
    }
}

// A window shown smaller to fit its display has a scale that is no whole number, and its
// framebuffer may be a fraction of a pixel wider or higher than its points at that scale (a
// minimum size rounded up to whole pixels). A quad over the whole display, clipped to the whole
// display, fills the framebuffer's last column and row all the same: a scissor cut down to
// whole pixels left the last column black on such windows.
TEST_F(ImGuiRendererTest, AClipOverTheWholeDisplayFillsTheLastColumnAndRow) {
    const struct {
        const char *what;
        int width, height;             // pixels
        double pointsWide, pointsHigh; // what the window shows
    } windows[] = {
        // 320 x 480 points on a screen 380 pixels high (380/480 pixels a point, 253.33 pixels
        // wide), held at a minimum rounded up to 254 pixels.
        {"320 points in 254 pixels", 254, 380, 320, 480},
        // 253 pixels, as points at that scale, come back as 252.99999 pixels.
        {"253 pixels as points", 253, 380, 253 / (380.0 / 480), 480},
        {"320 points in 334 pixels", 334, 500, 320, 480},
        {"320 points in 704 pixels", 704, 1055, 320, 480},
        {"whole pixels", 40, 30, 20, 15},
    };
    for (const auto &window : windows) {
        SCOPED_TRACE(window.what);
        openSurface(window.width, window.height);
        const auto points =
            ImVec2(static_cast<float>(window.pointsWide), static_cast<float>(window.pointsHigh));
        addQuad(0, 0, points.x, points.y, IM_COL32(255, 0, 0, 255));
        _indices = {0, 1, 2, 0, 2, 3};
        addCommand(ImVec4(0, 0, points.x, points.y), 0, 0);
        render(points);
        const RgbaImage image = frame();
        const int lastColumn = window.width - 1, lastRow = window.height - 1;
        for (const auto &[x, y] : {std::pair{lastColumn, 0}, std::pair{lastColumn, lastRow / 2},
                                   std::pair{lastColumn, lastRow}, std::pair{0, lastRow},
                                   std::pair{lastColumn / 2, lastRow}}) {
            EXPECT_TRUE(closeTo(image.pixel(x, y), Pixel{255, 0, 0, 255}))
                << "(" << x << ", " << y << "): " << ::testing::PrintToString(image.pixel(x, y));
        }
    }
}

// A clip edge that falls inside a pixel takes the pixel when the edge passes the pixel's middle,
// as the rasteriser fills a pixel of a shape: the red half of the frame, 10.3 points wide at
// two pixels a point, ends at 20.6 pixels and so fills pixel 20 and leaves pixel 21.
TEST_F(ImGuiRendererTest, AClipEdgeInsideAPixelTakesItFromItsMiddleOn) {
    addQuad(0, 0, 20, 15, IM_COL32(255, 0, 0, 255));
    _indices = {0, 1, 2, 0, 2, 3};
    addCommand(ImVec4(0, 0, 10.3f, 15), 0, 0);
    render();
    const RgbaImage image = frame();
    EXPECT_TRUE(closeTo(image.pixel(20, 5), Pixel{255, 0, 0, 255}))
        << ::testing::PrintToString(image.pixel(20, 5));
    EXPECT_TRUE(closeTo(image.pixel(21, 5), Pixel{0, 0, 0, 255}))
        << ::testing::PrintToString(image.pixel(21, 5));
}

// Every piece of state the renderer sets goes back to what the scene left, so that a frame
// drawn after the controls looks as it would without them.
TEST_F(ImGuiRendererTest, RestoresTheStateItTouches) {
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glScissor(1, 2, 3, 4);
    glShadeModel(GL_FLAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    static const GLfloat points[] = {0, 0, 1, 1, 2, 2};
    glVertexPointer(3, GL_FLOAT, 8, points);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 3, 4);
    glMatrixMode(GL_TEXTURE);

    auto snapshot = [] {
        std::vector<std::pair<std::string, float>> state;
        for (const auto &[name, capability] :
             std::initializer_list<std::pair<const char *, GLenum>>{
                 {"blend", GL_BLEND},
                 {"cull face", GL_CULL_FACE},
                 {"depth test", GL_DEPTH_TEST},
                 {"scissor test", GL_SCISSOR_TEST},
                 {"texture 2D", GL_TEXTURE_2D},
                 {"vertex array", GL_VERTEX_ARRAY},
                 {"colour array", GL_COLOR_ARRAY},
                 {"texture coordinate array", GL_TEXTURE_COORD_ARRAY},
                 {"normal array", GL_NORMAL_ARRAY}}) {
            state.emplace_back(name, glIsEnabled(capability) ? 1.0f : 0.0f);
        }
        for (const auto &[name, parameter, count] :
             std::initializer_list<std::tuple<const char *, GLenum, int>>{
                 {"texture binding", GL_TEXTURE_BINDING_2D, 1},
                 {"blend source", GL_BLEND_SRC, 1},
                 {"blend destination", GL_BLEND_DST, 1},
                 {"scissor box", GL_SCISSOR_BOX, 4},
                 {"shade model", GL_SHADE_MODEL, 1},
                 {"matrix mode", GL_MATRIX_MODE, 1},
                 {"vertex array size", GL_VERTEX_ARRAY_SIZE, 1},
                 {"vertex array stride", GL_VERTEX_ARRAY_STRIDE, 1}}) {
            GLint values[4] = {};
            glGetIntegerv(parameter, values);
            for (int i = 0; i < count; ++i) {
                state.emplace_back(name + std::string(" ") + std::to_string(i),
                                   static_cast<float>(values[i]));
            }
        }
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        state.emplace_back("texture environment", static_cast<float>(mode));
        GLfloat colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        GLfloat projection[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        for (int i = 0; i < 4; ++i) {
            state.emplace_back("colour " + std::to_string(i), colour[i]);
            state.emplace_back("projection diagonal " + std::to_string(i), projection[i * 5]);
        }
        void *pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        state.emplace_back("vertex pointer is kept", pointer == points ? 1.0f : 0.0f);
        return state;
    };
    const auto before = snapshot();
    addQuad(0, 0, 20, 15, IM_COL32(255, 0, 0, 255));
    _indices = {0, 1, 2, 0, 2, 3};
    addCommand(ImVec4(0, 0, 20, 15), 0, 0);
    render();
    const auto after = snapshot();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].second, after[i].second) << before[i].first;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &other);
    // The quad was drawn for all that.
    EXPECT_TRUE(closeTo(frame().pixel(20, 15), Pixel{255, 0, 0, 255}));
}

} // namespace
