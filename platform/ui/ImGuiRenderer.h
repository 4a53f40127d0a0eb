// Dear ImGui's draw lists on OpenGL ES 1.1: the fixed-function back end the compositor draws a
// window's frame with. The toolkit ships renderers for desktop OpenGL only.
//
// Everything is premultiplied, as the compositor blends (one, one minus source alpha): vertex
// colours are given premultiplied and the font atlas is uploaded premultiplied, so text,
// flat fills and the OpenGL views' layers blend the same way.
//
// One renderer per native window, with its own ImGui context (one frame at a time, in the
// window's OpenGL context) and its fonts: the interface's face (InterfaceFace.h), regular and
// bold, rasterised for the window's scale. The font atlas grows with the text the frames show:
// a frame whose text brought characters the atlas lacks (noteText) is drawn again, its atlas
// built anew first, rather than shown (wantsCharacters, discardFrame). The renderer honours each
// command's vertex offset, and tells ImGui so: a frame may have any number of vertices. Main thread
// only.
//
// A renderer for draw data only makes the frames' draw lists and no texture, and draws
// nothing: it needs no OpenGL context (for checking what a frame would hand to OpenGL).
#pragma once

#include "platform/ui/FontWeight.h"
#include "platform/ui/InterfaceFace.h"
#include "platform/ui/Size.h"

#include <imgui.h>

#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class RgbaImage;
}

namespace platform::ui {

class Image;

class ImGuiRenderer {
public:
    enum class Output { openGL, drawDataOnly };

    // The fonts are rasterised at their size in points times scale, for sharp text.
    explicit ImGuiRenderer(double scale, Output output = Output::openGL);
    ImGuiRenderer(const ImGuiRenderer &) = delete;
    ImGuiRenderer &operator=(const ImGuiRenderer &) = delete;
    // The font texture must have been released (releaseTextures) while its context was current.
    ~ImGuiRenderer();

    // Starts a frame of a window of size points: one borderless, transparent window over all
    // of it, whose draw list the frame's drawing goes into.
    ImDrawList &beginFrame(Size size);
    // Ends the frame and draws it over the whole of the bound framebuffer, of that many pixels.
    void endFrame(int framebufferWidth, int framebufferHeight);
    // Ends the frame without drawing it: a frame to be drawn again once the atlas has what its
    // text needs (the next beginFrame builds it so).
    void discardFrame();
    // Notes text the frame draws or measures in the face of that weight.
    void noteText(std::string_view text, FontWeight weight);
    // Whether text noted since the frame began brought characters the atlas lacks.
    bool wantsCharacters() const;
    // What the font atlas takes: its size in pixels, one byte of coverage each (the texture made
    // of it takes four a pixel).
    Size fontAtlasSize() const;
    // The draw data of the frame ended last.
    const ImDrawData &drawData() const;

    ImFont *font(FontWeight weight) const;
    // The size in points the fonts are made for; text of other sizes scales them.
    static constexpr float fontSize = 17;

    // The texture of an image's pixels, made on first use and kept while any copy of the image
    // lives (pictures that are gone give theirs back at the next frame). A repeated one wraps
    // around at its edges, for texture coordinates past 1; an image drawn both ways has one
    // texture of each kind (the other clamps, so that a stretched picture's edges do not take
    // colour from the opposite ones).
    unsigned int imageTexture(const Image &image, bool repeated);

    // Frees the font and image textures; the OpenGL context they were made in must be current.
    void releaseTextures();

    // Draws draw data over the whole of the bound framebuffer (its viewport), the display's
    // points spread over its pixels: one scissor per command (its clip rectangle in those
    // pixels, each edge at the nearest pixel edge), the commands' vertex offsets honoured,
    // texture identifiers as OpenGL texture names. Every piece of OpenGL state it touches is as
    // before when it returns.
    static void render(const ImDrawData &data, int framebufferWidth, int framebufferHeight);

    // Callbacks for a draw list around an image whose alpha channel is to be ignored: the
    // layer of an opaque view covers what lies below whatever its pixels' alpha says.
    static void beginOpaqueImages(const ImDrawList *list, const ImDrawCmd *command);
    static void endOpaqueImages(const ImDrawList *list, const ImDrawCmd *command);

private:
    // Builds the atlas (again, with the characters the faces were brought) and makes its
    // texture.
    void createFontTexture();
    void dropTexturesOfGoneImages();

    struct ImageTexture {
        const void *identity;
        std::weak_ptr<const RgbaImage> pixels;
        bool repeated;
        unsigned int texture;
    };

    ImGuiContext *_context;
    Output _output;
    std::vector<InterfaceFace> _faces; // regular, bold
    unsigned int _fontTexture = 0;
    bool _fontAtlasReady = false;
    std::vector<ImageTexture> _imageTextures;
};

} // namespace platform::ui
