// Dear ImGui's draw lists on OpenGL ES 1.1: the fixed-function back end the compositor draws a
// window's frame with. The toolkit ships renderers for desktop OpenGL only.
//
// Everything is premultiplied, as the compositor blends (one, one minus source alpha): vertex
// colours are given premultiplied and the font atlas is uploaded premultiplied, so text,
// flat fills and the OpenGL views' layers blend the same way.
//
// One renderer per native window, with its own ImGui context (one frame at a time, in the
// window's OpenGL context) and its fonts: the interface's face (InterfaceFace.h), regular and
// bold, rasterised for the window's scale. Main thread only.
#pragma once

#include "platform/ui/FontWeight.h"
#include "platform/ui/InterfaceFace.h"
#include "platform/ui/Size.h"

#include <imgui.h>

#include <memory>
#include <vector>

namespace platform {
class RgbaImage;
}

namespace platform::ui {

class Image;

class ImGuiRenderer {
public:
    // The fonts are rasterised at their size in points times scale, for sharp text.
    explicit ImGuiRenderer(double scale);
    ImGuiRenderer(const ImGuiRenderer &) = delete;
    ImGuiRenderer &operator=(const ImGuiRenderer &) = delete;
    // The font texture must have been released (releaseTextures) while its context was current.
    ~ImGuiRenderer();

    // Starts a frame of a window of size points: one borderless, transparent window over all
    // of it, whose draw list the frame's drawing goes into.
    ImDrawList &beginFrame(Size size);
    // Ends the frame and draws it into the bound framebuffer, framebufferHeight pixels high.
    void endFrame(int framebufferHeight);

    ImFont *font(FontWeight weight) const;
    // The size in points the fonts are made for; text of other sizes scales them.
    static constexpr float fontSize = 17;

    // The texture of an image's pixels, made on first use and kept while any copy of the image
    // lives (pictures that are gone give theirs back at the next frame).
    unsigned int imageTexture(const Image &image);

    // Frees the font and image textures; the OpenGL context they were made in must be current.
    void releaseTextures();

    // Draws draw data into the bound framebuffer: one scissor per command (its clip rectangle
    // in pixels), the commands' vertex offsets honoured, texture identifiers as OpenGL texture
    // names. Every piece of OpenGL state it touches is as before when it returns.
    static void render(const ImDrawData &data, float framebufferScale, int framebufferHeight);

    // Callbacks for a draw list around an image whose alpha channel is to be ignored: the
    // layer of an opaque view covers what lies below whatever its pixels' alpha says.
    static void beginOpaqueImages(const ImDrawList *list, const ImDrawCmd *command);
    static void endOpaqueImages(const ImDrawList *list, const ImDrawCmd *command);

private:
    void createFontTexture();
    void dropTexturesOfGoneImages();

    struct ImageTexture {
        const void *identity;
        std::weak_ptr<const RgbaImage> pixels;
        unsigned int texture;
    };

    ImGuiContext *_context;
    double _scale;
    std::vector<InterfaceFace> _faces; // regular, bold
    unsigned int _fontTexture = 0;
    std::vector<ImageTexture> _imageTextures;
};

} // namespace platform::ui
