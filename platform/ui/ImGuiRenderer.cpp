// The ImGui renderer on fixed-function OpenGL ES 1.1: client-side vertex arrays straight from
// the draw lists (ImDrawVert's position, texture coordinate and colour through the three
// pointers), 16-bit indices, a scissor per command.
#include "platform/ui/ImGuiRenderer.h"

#include "platform/ui/Image.h"

#include "platform/gl/LinearTexture.h"

#include <GLES/gl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// glDrawElements below is told GL_UNSIGNED_SHORT, so an index type of any other width would be
// read wrongly; the VtxOffset flag set in the constructor keeps 16 bits enough.
static_assert(sizeof(ImDrawIdx) == 2, "the renderer draws 16-bit indices");

namespace platform::ui {
namespace {

// The order fixes each face's slot: font() and noteText() take slot 1 for bold and slot 0 for
// everything else, so regular must be built first.
constexpr FontWeight fontWeights[] = {FontWeight::regular, FontWeight::bold};

// Undoes the canvas's packing of a GL texture name into ImGui's pointer-sized id; a null id gives
// name 0.
GLuint textureName(ImTextureID id) {
    return static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
}

// One client array's pointer and layout, to be put back as it was.
struct ArrayState {
    // Also picks the pointer call in restore(): vertex, texture coordinate, and anything else as
    // colour.
    GLenum array;
    // A sizeName of 0 skips the size query and leaves size at 0.
    GLenum sizeName, typeName, strideName, pointerName;
    bool enabled = false;
    GLint size = 0, type = 0, stride = 0;
    void *pointer = nullptr;

    // Must run before setUpState enables the arrays and render() repoints them.
    void save() {
        enabled = glIsEnabled(array) != GL_FALSE;
        if (sizeName != 0) {
            glGetIntegerv(sizeName, &size);
        }
        glGetIntegerv(typeName, &type);
        glGetIntegerv(strideName, &stride);
        glGetPointerv(pointerName, &pointer);
    }

    // Puts the pointer back first, then the enable flag.
    void restore() const {
        switch (array) {
        case GL_VERTEX_ARRAY:
            glVertexPointer(size, static_cast<GLenum>(type), stride, pointer);
            break;
        case GL_TEXTURE_COORD_ARRAY:
            glTexCoordPointer(size, static_cast<GLenum>(type), stride, pointer);
            break;
        default:
            glColorPointer(size, static_cast<GLenum>(type), stride, pointer);
            break;
        }
        (enabled ? glEnableClientState : glDisableClientState)(array);
    }
};

// The OpenGL state the renderer and its callbacks change, saved before and restored after.
class SavedState {
public:
    // GL_MATRIX_MODE is read before the loop at the end switches modes, so the destructor can
    // return to the mode the caller had.
    SavedState() {
        for (std::size_t i = 0; i < _capabilities.size(); ++i) {
            _enabled[i] = glIsEnabled(_capabilities[i]) != GL_FALSE;
        }
        for (ArrayState &array : _arrays) {
            array.save();
        }
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &_elementBuffer);
        glGetIntegerv(GL_BLEND_SRC, &_blendSource);
        glGetIntegerv(GL_BLEND_DST, &_blendDestination);
        glGetIntegerv(GL_SCISSOR_BOX, _scissor.data());
        glGetIntegerv(GL_SHADE_MODEL, &_shadeModel);
        glGetIntegerv(GL_MATRIX_MODE, &_matrixMode);
        glGetFloatv(GL_CURRENT_COLOR, _colour.data());
        for (std::size_t i = 0; i < _environmentNames.size(); ++i) {
            glGetTexEnviv(GL_TEXTURE_ENV, _environmentNames[i], &_environment[i]);
        }
        // Each of the three stacks gets one push here and one pop in the destructor, in the same
        // order.
        for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPushMatrix();
        }
    }

    // The array buffer is bound before the arrays are restored because a saved pointer is an
    // offset into whatever array buffer is bound then. The matrix mode comes back only after the
    // pops, each of which needed its own mode.
    ~SavedState() {
        for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glMatrixMode(static_cast<GLenum>(_matrixMode));
        for (std::size_t i = 0; i < _environmentNames.size(); ++i) {
            glTexEnvi(GL_TEXTURE_ENV, _environmentNames[i], _environment[i]);
        }
        glColor4f(_colour[0], _colour[1], _colour[2], _colour[3]);
        glShadeModel(static_cast<GLenum>(_shadeModel));
        glScissor(_scissor[0], _scissor[1], _scissor[2], _scissor[3]);
        glBlendFunc(static_cast<GLenum>(_blendSource), static_cast<GLenum>(_blendDestination));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_arrayBuffer));
        for (const ArrayState &array : _arrays) {
            array.restore();
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(_elementBuffer));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_texture));
        // Capabilities go last, after every setting they govern is back.
        for (std::size_t i = 0; i < _capabilities.size(); ++i) {
            (_enabled[i] ? glEnable : glDisable)(_capabilities[i]);
        }
    }

    SavedState(const SavedState &) = delete;
    SavedState &operator=(const SavedState &) = delete;

private:
    // The ten capabilities setUpState switches. A capability added there must be added here, or it
    // leaks into the caller's drawing.
    static constexpr std::array<GLenum, 10> _capabilities = {
        GL_BLEND,      GL_SCISSOR_TEST, GL_TEXTURE_2D, GL_CULL_FACE,    GL_LIGHTING,
        GL_DEPTH_TEST, GL_ALPHA_TEST,   GL_FOG,        GL_STENCIL_TEST, GL_COLOR_LOGIC_OP};
    // Covers the mode setUpState sets and the combine settings beginOpaqueImages sets.
    static constexpr std::array<GLenum, 7> _environmentNames = {
        GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB, GL_SRC0_RGB,  GL_SRC1_RGB,
        GL_COMBINE_ALPHA,    GL_SRC0_ALPHA,  GL_SRC1_ALPHA};
    std::array<bool, _capabilities.size()> _enabled{};
    // The order is vertex, texture coordinate, colour.
    std::array<ArrayState, 3> _arrays{{
        {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
         GL_VERTEX_ARRAY_POINTER},
        {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
         GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER},
        {GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
         GL_COLOR_ARRAY_POINTER},
    }};
    GLint _texture = 0, _arrayBuffer = 0, _elementBuffer = 0;
    GLint _blendSource = 0, _blendDestination = 0, _shadeModel = 0, _matrixMode = 0;
    std::array<GLint, 4> _scissor{};
    std::array<GLfloat, 4> _colour{};
    std::array<GLint, _environmentNames.size()> _environment{};
};

// The blend takes the source as already premultiplied, as the canvas's colours and the font
// texture are. Unbinding both buffers makes the draw list pointers client memory addresses.
// render() calls it again on ImDrawCallback_ResetRenderState.
void setUpState(const ImDrawData &data) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top and bottom are swapped so y grows downward as ImGui's does: with DisplayPos (0, 0) and
    // size 320×480, point (0, 0) lands at the top left and (320, 480) at the bottom right.
    glOrthof(data.DisplayPos.x, data.DisplayPos.x + data.DisplaySize.x,
             data.DisplayPos.y + data.DisplaySize.y, data.DisplayPos.y, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

// Sets up its own context and then hands the current context back to whatever was current, or
// leaves its own current if there was none.
ImGuiRenderer::ImGuiRenderer(double scale, Output output)
    : _context(ImGui::CreateContext()), _output(output) {
    assert(scale > 0);
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(_context);
    ImGuiIO &io = ImGui::GetIO();
    // No ini or log file is written for this context.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // render() starts each command's vertices at its offset, so 16-bit indices reach them all.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Fonts are rasterised at fontSize times scale pixels, so at scale 2 glyphs have twice the
    // pixels of the point size.
    io.DisplayFramebufferScale = ImVec2(static_cast<float>(scale), static_cast<float>(scale));
    ImGuiStyle &style = ImGui::GetStyle();
    // The full-display window from beginFrame adds no inset, border or rounding to the tree's
    // drawing.
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    ImFontConfig config;
    // Glyphs are rasterised at twice the horizontal resolution.
    config.OversampleH = 2;
    const float pixels = fontSize * static_cast<float>(scale);
    for (FontWeight weight : fontWeights) {
        _faces.emplace_back(*io.Fonts, weight, pixels, config);
    }
    ImGui::SetCurrentContext(previous == nullptr ? _context : previous);
}

// releaseTextures must already have deleted the font texture, while a GL context was current.
ImGuiRenderer::~ImGuiRenderer() {
    assert(_fontTexture == 0);
    ImGui::DestroyContext(_context);
}

ImFont *ImGuiRenderer::font(FontWeight weight) const {
    return _faces[weight == FontWeight::bold ? 1 : 0].font();
}

namespace {

// glTexParameteri acts on the bound texture, so the repeat wrap reaches the new texture only while
// it stays bound after createLinearTexture. The caller's 2D binding is then put back.
GLuint uploadTexture(const std::uint8_t *pixels, int width, int height, bool repeated = false) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const GLuint texture = createLinearTexture(GL_RGBA, width, height, pixels);
    if (repeated) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

} // namespace

// Rebuilds the whole atlas with every character the faces want, and replaces the old texture with
// a new one.
void ImGuiRenderer::createFontTexture() {
    ImGuiIO &io = ImGui::GetIO();
    if (_fontTexture != 0) {
        glDeleteTextures(1, &_fontTexture);
        _fontTexture = 0;
    }
    for (InterfaceFace &face : _faces) {
        if (face.wantsCharacters()) {
            face.admitWanted(*io.Fonts);
        }
    }
    // GetTexDataAsAlpha8 builds the atlas only when it holds no pixels, so clearing them here
    // forces a build that takes in the newly admitted characters.
    io.Fonts->ClearTexData();
    unsigned char *coverage = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&coverage, &width, &height);
    for (const InterfaceFace &face : _faces) {
        face.drawMissingGlyph(*io.Fonts, coverage, width);
    }
    // Set even when drawing only draw data. In that mode no texture is made, so beginFrame
    // rebuilds only when characters are wanted.
    _fontAtlasReady = true;
    if (_output == Output::openGL) {
        // White at the glyph's coverage, premultiplied: every channel is the coverage.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        // Each coverage byte fills all four channels: coverage 128 gives (128, 128, 128, 128).
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            std::memset(&pixels[i * 4], coverage[i], 4);
        }
        _fontTexture = uploadTexture(pixels.data(), width, height);
        io.Fonts->SetTexID(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(_fontTexture)));
    }
    // The texture holds the pixels now; the glyphs' places stay.
    io.Fonts->ClearTexData();
}

// What is noted here can make a face want characters, and the next beginFrame then rebuilds the
// atlas.
void ImGuiRenderer::noteText(std::string_view text, FontWeight weight) {
    _faces[weight == FontWeight::bold ? 1 : 0].noteText(text);
}

bool ImGuiRenderer::wantsCharacters() const {
    return std::any_of(_faces.begin(), _faces.end(),
                       [](const InterfaceFace &face) { return face.wantsCharacters(); });
}

// Reads through the renderer's own context, so it works whichever context is current.
Size ImGuiRenderer::fontAtlasSize() const {
    const ImFontAtlas &atlas = *_context->IO.Fonts;
    return {static_cast<double>(atlas.TexWidth), static_cast<double>(atlas.TexHeight)};
}

// The lookup is linear and keyed on identity and wrap, so a picture drawn both tiled and plain
// gets two textures. An entry whose pixels have expired is passed over, and
// dropTexturesOfGoneImages removes it. Drawing only draw data uploads nothing and returns 0.
unsigned int ImGuiRenderer::imageTexture(const Image &image, bool repeated) {
    if (_output == Output::drawDataOnly) {
        return 0;
    }
    for (const ImageTexture &known : _imageTextures) {
        if (known.identity == image.identity() && known.repeated == repeated &&
            !known.pixels.expired()) {
            return known.texture;
        }
    }
    const RgbaImage &pixels = image.pixels();
    const GLuint texture = uploadTexture(pixels.bytes(), pixels.width(), pixels.height(), repeated);
    // Only a weak reference to the pixels is kept, so the texture lives only until the picture's
    // pixels are gone.
    _imageTextures.push_back({image.identity(), image.weakPixels(), repeated, texture});
    return texture;
}

// Runs at each beginFrame and deletes the GL texture of every entry whose pixels have expired.
void ImGuiRenderer::dropTexturesOfGoneImages() {
    std::erase_if(_imageTextures, [](const ImageTexture &known) {
        if (!known.pixels.expired()) {
            return false;
        }
        glDeleteTextures(1, &known.texture);
        return true;
    });
}

// After this call the next beginFrame rebuilds the atlas and its texture. The atlas id is cleared
// in this renderer's context, and the caller's context is then made current again.
void ImGuiRenderer::releaseTextures() {
    for (const ImageTexture &known : _imageTextures) {
        glDeleteTextures(1, &known.texture);
    }
    _imageTextures.clear();
    if (_fontTexture != 0) {
        glDeleteTextures(1, &_fontTexture);
        _fontTexture = 0;
        _fontAtlasReady = false;
        ImGuiContext *previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(_context);
        ImGui::GetIO().Fonts->SetTexID(nullptr);
        ImGui::SetCurrentContext(previous);
    }
}

// Leaves this context current, which endFrame, discardFrame and drawData assert. The atlas is
// rebuilt before NewFrame so the frame's glyphs find their places. Either endFrame or discardFrame
// must follow to pop the clip pushed here and end the window.
ImDrawList &ImGuiRenderer::beginFrame(Size size) {
    ImGui::SetCurrentContext(_context);
    if (!_fontAtlasReady || wantsCharacters()) {
        createFontTexture();
    }
    for (InterfaceFace &face : _faces) {
        face.nextFrame();
    }
    dropTexturesOfGoneImages();
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(size.width), static_cast<float>(size.height));
    // Animations are the view tree's, on its own clock; ImGui only needs a positive step.
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // A window with no inputs, decoration or background, so it contributes only what the canvas
    // draws into its list.
    ImGui::Begin("##tree", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    // ImGui keeps its window to whole points (320.84 points wide becomes 320) and clips to that;
    // the tree's drawing is clipped to the whole display instead, or the fraction of a point
    // left over would stay unpainted (the last column of a window shown smaller to fit).
    ImDrawList &list = *ImGui::GetWindowDrawList();
    list.PushClipRect(ImVec2(0, 0), io.DisplaySize, false);
    return list;
}

// Pops the display clip from beginFrame before ending the window. Render builds the draw data,
// which only OpenGL output draws; otherwise it waits for drawData().
void ImGuiRenderer::endFrame(int framebufferWidth, int framebufferHeight) {
    assert(ImGui::GetCurrentContext() == _context);
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();
    ImGui::Render();
    if (_output == Output::openGL) {
        render(*ImGui::GetDrawData(), framebufferWidth, framebufferHeight);
    }
}

// Ends the frame without Render, so this frame's drawing is never turned into draw data.
void ImGuiRenderer::discardFrame() {
    assert(ImGui::GetCurrentContext() == _context);
    ImGui::GetWindowDrawList()->PopClipRect();
    ImGui::End();
    ImGui::EndFrame();
}

const ImDrawData &ImGuiRenderer::drawData() const {
    assert(ImGui::GetCurrentContext() == _context);
    return *ImGui::GetDrawData();
}

// SavedState restores the caller's GL state when this returns. With a 641-pixel framebuffer over
// 320.5 points, pixelsAcross is 2, so a clip from x 100 to 200 becomes pixels 200 to 400.
void ImGuiRenderer::render(const ImDrawData &data, int framebufferWidth, int framebufferHeight) {
    if (data.DisplaySize.x <= 0 || data.DisplaySize.y <= 0) {
        return;
    }
    SavedState saved;
    setUpState(data);
    const ImVec2 origin = data.DisplayPos;
    // The projection spreads the points over the whole framebuffer, which may be a fraction of
    // a pixel wider than the points at the window's scale (a window shown smaller to fit keeps a
    // minimum rounded up to whole pixels): the clip rectangles take the same measure.
    const auto width = static_cast<float>(framebufferWidth);
    const auto height = static_cast<float>(framebufferHeight);
    const float pixelsAcross = width / data.DisplaySize.x;
    const float pixelsDown = height / data.DisplaySize.y;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList &list = *data.CmdLists[n];
        const ImDrawVert *vertices = list.VtxBuffer.Data;
        const ImDrawIdx *indices = list.IdxBuffer.Data;
        for (const ImDrawCmd &command : list.CmdBuffer) {
            if (command.UserCallback != nullptr) {
                // A reset re-applies the frame's state. Any other callback, such as
                // beginOpaqueImages, runs between the draw calls of its neighbouring commands.
                if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                    setUpState(data);
                } else {
                    command.UserCallback(&list, &command);
                }
                continue;
            }
            // The clip rectangle in framebuffer pixels, whose rows count from the bottom, held
            // within the framebuffer (a view drawn turned has none until its turn is applied).
            // Its edges go to the nearest pixel edge, as the rasteriser fills a pixel whose
            // middle lies inside: an edge at 253.99998 (a product of two floats) still takes
            // pixel 253, which cutting it down would leave unpainted.
            const auto within = [](float value, float last) {
                // A NaN edge goes to 0, and the others are held between 0 and the framebuffer's
                // extent.
                return std::isnan(value) ? 0.0f : std::round(std::clamp(value, 0.0f, last));
            };
            const float left = within((command.ClipRect.x - origin.x) * pixelsAcross, width);
            const float top = within((command.ClipRect.y - origin.y) * pixelsDown, height);
            const float right = within((command.ClipRect.z - origin.x) * pixelsAcross, width);
            const float bottom = within((command.ClipRect.w - origin.y) * pixelsDown, height);
            // A clip rectangle that is empty or inverted after rounding draws nothing.
            if (right <= left || bottom <= top) {
                continue;
            }
            // With a height of 960 and a clip from top 100 to bottom 300, the scissor starts at y
            // 660 and is 200 high.
            glScissor(static_cast<GLint>(left), static_cast<GLint>(height - bottom),
                      static_cast<GLsizei>(right - left), static_cast<GLsizei>(bottom - top));
            // The pointers start at the command's vertex offset, so its 16-bit indices count from
            // there.
            const ImDrawVert *base = vertices + command.VtxOffset;
            glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), &base->pos);
            glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), &base->uv);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), &base->col);
            glBindTexture(GL_TEXTURE_2D, textureName(command.GetTexID()));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), GL_UNSIGNED_SHORT,
                           indices + command.IdxOffset);
        }
    }
}

// Output alpha comes from the vertex colour alone, so the texture's own alpha is ignored. With a
// white vertex colour premultiplied to (a, a, a, a), each texel's colour is scaled by a. At alpha
// 1 the layer covers what lies beneath, whatever the texels' alpha.
void ImGuiRenderer::beginOpaqueImages(const ImDrawList *, const ImDrawCmd *) {
    // Colour from the texture times the vertex colour; alpha from the vertex colour alone.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
}

// Only the mode goes back to modulate. The combine settings stay but are unused under modulate,
// and SavedState restores them all once render() returns.
void ImGuiRenderer::endOpaqueImages(const ImDrawList *, const ImDrawCmd *) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

} // namespace platform::ui
