// What the canvas hands the renderer, read from the draw data of a renderer for draw data only
// (no OpenGL): shapes cut to the clip rectangle with their texture coordinates, nothing that is
// not a number or lies billions of points away, a repeated picture as one quad whatever the
// count of its copies, and frames of any number of vertices.
#include "platform/ui/ImGuiCanvas.h"

#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// The vertices of one 320 x 240 frame that draw made on the canvas.
std::vector<ImDrawVert> verticesOf(const std::function<void(Canvas &)> &draw) {
    ImGuiRenderer renderer(1, ImGuiRenderer::Output::drawDataOnly);
    ImGuiCanvas canvas(renderer.beginFrame({320, 240}), renderer);
    draw(canvas);
    renderer.endFrame(0, 0);
    std::vector<ImDrawVert> vertices;
    const ImDrawData &data = renderer.drawData();
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList &list = *data.CmdLists[n];
        vertices.insert(vertices.end(), list.VtxBuffer.begin(), list.VtxBuffer.end());
    }
    return vertices;
}

const Image picture(platform::RgbaImage(2, 2), 1);
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double far = 2e9;

TEST(ImGuiCanvasTest, WhatIsDrawnIsCutToTheClipAndNeverFarOrNotANumber) {
    const Colour red{1, 0, 0, 1};
    struct Quad {
        float left, top, right, bottom;
        // A picture's texture coordinates (none for flat colours, which take the font
        // atlas's white).
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    const struct {
        const char *name;
        std::function<void(Canvas &)> draw;
        std::vector<Quad> quads;
    } cases[] = {
        {"a box billions of points wide",
         [&](Canvas &canvas) {
             canvas.fillRect({{-far, -far}, {2 * far, 2 * far}}, red, 1);
         },
         {{0, 0, 320, 240}}},
        {"a box partly out of the window",
         [&](Canvas &canvas) {
             canvas.fillRect({{300, -10}, {40, 20}}, red, 1);
         },
         {{300, 0, 320, 10}}},
        {"a box that is not a number",
         [&](Canvas &canvas) {
             canvas.fillRect({{nan, 0}, {10, 10}}, red, 1);
         },
         {}},
        {"a clip that is not a number",
         [&](Canvas &canvas) {
             canvas.pushClip({{0, 0}, {nan, 10}});
             canvas.fillRect({{0, 0}, {10, 10}}, red, 1);
             canvas.popClip();
         },
         {}},
        {"text billions of points away",
         [&](Canvas &canvas) {
             canvas.drawText({-far, 10}, "text", 17, FontWeight::regular, red, 1);
         },
         {}},
        // Its right half shows: the right half of the picture.
        {"a picture half out of the window",
         [&](Canvas &canvas) {
             canvas.drawImage({{-10, 0}, {20, 10}}, picture, 1);
         },
         {{0, 0, 10, 10, 0.5f, 0, 1, 1}}},
        {"a picture of a point repeated over a box 4,000 by 30,000 points",
         [&](Canvas &canvas) {
             canvas.drawImageRepeated({{0, 0}, {4000, 30000}}, picture, {{0, 0}, {1, 1}}, 1);
         },
         {{0, 0, 320, 240, 0, 0, 320, 240}}},
        // The coordinates start within the first copy: 2,000,000,001 points on is one on.
        {"a repeated picture's first copy 2,000,000,001 points away",
         [&](Canvas &canvas) {
             canvas.drawImageRepeated({{0, 0}, {100, 100}}, picture, {{far + 1, far + 1}, {2, 2}},
                                      1);
         },
         {{0, 0, 100, 100, 0.5f, 0.5f, 50.5f, 50.5f}}},
        {"a picture once, its copy within the area",
         [&](Canvas &canvas) {
             canvas.drawImageRepeated({{10, 10}, {20, 20}}, picture, {{10, 10}, {20, 20}}, 1);
         },
         {{10, 10, 30, 30, 0, 0, 1, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ImDrawVert> vertices = verticesOf(c.draw);
        ASSERT_EQ(vertices.size(), c.quads.size() * 4);
        for (std::size_t quad = 0; quad < c.quads.size(); ++quad) {
            const Quad &expected = c.quads[quad];
            // ImGui's quads go round from the top left; the third corner is the bottom right.
            const ImDrawVert &topLeft = vertices[quad * 4];
            const ImDrawVert &bottomRight = vertices[quad * 4 + 2];
            EXPECT_FLOAT_EQ(topLeft.pos.x, expected.left);
            EXPECT_FLOAT_EQ(topLeft.pos.y, expected.top);
            EXPECT_FLOAT_EQ(bottomRight.pos.x, expected.right);
            EXPECT_FLOAT_EQ(bottomRight.pos.y, expected.bottom);
            if (expected.u1 == 0) {
                continue;
            }
            EXPECT_FLOAT_EQ(topLeft.uv.x, expected.u0);
            EXPECT_FLOAT_EQ(topLeft.uv.y, expected.v0);
            EXPECT_FLOAT_EQ(bottomRight.uv.x, expected.u1);
            EXPECT_FLOAT_EQ(bottomRight.uv.y, expected.v1);
        }
    }
}

// 20,000 quads: more vertices than 16-bit indices reach from one offset. The frame ends, and
// every command's indices reach vertices of its own from its offset.
TEST(ImGuiCanvasTest, AFrameMayHaveAnyNumberOfVertices) {
    ImGuiRenderer renderer(1, ImGuiRenderer::Output::drawDataOnly);
    ImGuiCanvas canvas(renderer.beginFrame({320, 240}), renderer);
    for (int index = 0; index < 20'000; ++index) {
        canvas.fillRect({{double(index % 320), double(index / 320)}, {1, 1}}, {0, 0, 1, 1}, 1);
    }
    renderer.endFrame(0, 0);
    const ImDrawData &data = renderer.drawData();
    ASSERT_EQ(data.TotalVtxCount, 80'000);
    const ImDrawList &list = *data.CmdLists[0];
    unsigned offsets = 0;
    for (const ImDrawCmd &command : list.CmdBuffer) {
        offsets += command.VtxOffset > 0 ? 1 : 0;
        for (unsigned index = 0; index < command.ElemCount; ++index) {
            ASSERT_LT(command.VtxOffset + list.IdxBuffer[int(command.IdxOffset + index)],
                      unsigned(list.VtxBuffer.Size));
        }
    }
    EXPECT_GT(offsets, 0u);
}

// A line of 200,000 characters (a pasted text in a field), its start, middle or end in the
// window: the draw list never holds vertices for the characters out of view (the toolkit
// reserves them for a whole line before it leaves out what the clip hides), and those in view
// are drawn where the toolkit draws them from the whole line, give or take the pixel the
// toolkit rounds a line's start down by.
TEST(ImGuiCanvasTest, AVeryLongLineTakesTheVerticesOfWhatShows) {
    const std::string line(200'000, 'x');
    // One renderer draws the line cut, the other hands it whole to the toolkit: a draw list
    // keeps the room it once took.
    ImGuiRenderer cutting(1, ImGuiRenderer::Output::drawDataOnly);
    ImGuiRenderer whole(1, ImGuiRenderer::Output::drawDataOnly);
    for (ImGuiRenderer *renderer : {&cutting, &whole}) {
        renderer->beginFrame({320, 240}); // the atlas built
        renderer->endFrame(0, 0);
    }
    ImFont *font = whole.font(FontWeight::regular);
    const double width = font->CalcTextSizeA(ImGuiRenderer::fontSize, FLT_MAX, 0, line.data(),
                                             line.data() + line.size())
                             .x;
    // The glyphs' quads, left to right, as the draw list of a frame holds them.
    const auto quadsOf = [&](ImGuiRenderer &renderer, const std::function<void(ImDrawList &)> &draw,
                             int *capacity) {
        ImDrawList &list = renderer.beginFrame({320, 240});
        draw(list);
        *capacity = list.VtxBuffer.Capacity;
        renderer.endFrame(0, 0);
        std::vector<float> lefts;
        if (renderer.drawData().CmdListsCount == 1) {
            const ImDrawList &drawn = *renderer.drawData().CmdLists[0];
            for (int vertex = 0; vertex < drawn.VtxBuffer.Size; vertex += 4) {
                lefts.push_back(drawn.VtxBuffer[vertex].pos.x);
            }
        }
        return lefts;
    };
    for (const double left : {10.0, std::floor(310 - width), std::floor(160 - width / 2)}) {
        SCOPED_TRACE(left);
        int cutCapacity = 0, wholeCapacity = 0;
        const std::vector<float> cut = quadsOf(
            cutting,
            [&](ImDrawList &list) {
                ImGuiCanvas(list, cutting)
                    .drawText({left, 100}, line, ImGuiRenderer::fontSize, FontWeight::regular,
                              {0, 0, 0, 1}, 1);
            },
            &cutCapacity);
        const std::vector<float> uncut = quadsOf(
            whole,
            [&](ImDrawList &list) {
                list.AddText(font, ImGuiRenderer::fontSize, ImVec2(static_cast<float>(left), 100),
                             IM_COL32_BLACK, line.data(), line.data() + line.size());
            },
            &wholeCapacity);
        EXPECT_LT(cutCapacity, 10'000) << "vertices held for the whole line";
        ASSERT_GT(uncut.size(), 10u) << "the line shows";
        ASSERT_EQ(cut.size(), uncut.size());
        for (std::size_t quad = 0; quad < cut.size(); ++quad) {
            EXPECT_NEAR(cut[quad], uncut[quad], 1) << "glyph " << quad;
        }
    }
}

} // namespace
