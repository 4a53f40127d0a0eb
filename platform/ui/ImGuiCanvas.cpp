// The canvas over an ImGui draw list: premultiplied colours, a quad per rectangle, picture and
// layer, text from the window's fonts; everything cut to the clip rectangle before it becomes
// vertices.
#include "platform/ui/ImGuiCanvas.h"

#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

#include <imgui_internal.h>

namespace platform::ui {
namespace {

ImU32 premultiplied(const Colour &colour, float alpha) {
    const float a = colour.alpha * alpha;
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(colour.red * a, colour.green * a, colour.blue * a, a));
}

ImVec2 corner(double x, double y) {
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

ImTextureID textureId(unsigned int texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

bool isFinite(const Rect &rect) {
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) &&
           std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
}

// The part of one line of text that reaches into the clip's columns, and where it starts: the
// toolkit reserves the vertices of every character of a line before it leaves out those outside
// the clip, which for a pasted megabyte is some 160 MB a frame. Shorter lines go whole, and so
// does text of several lines. The pen moves as the toolkit's moves, in floats from the whole
// pixel left of the origin, so that the part lies where the whole line's characters would
// (within the pixel the toolkit rounds the part's start down by), and where the toolkit's
// measure of the line, which a field scrolls by, puts them.
struct VisiblePart {
    std::string_view text;
    float left;
};
VisiblePart visiblePart(std::string_view text, float left, float size, const ImFont &font,
                        float clipLeft, float clipRight) {
    constexpr std::size_t shortLine = 4096; // bytes
    if (text.size() <= shortLine || text.find('\n') != std::string_view::npos) {
        return {text, left};
    }
    const float scale = size / font.FontSize;
    // A glyph may reach beyond its advance by a fraction of the size, either way.
    const float reach = size;
    const char *const end = text.data() + text.size();
    const char *first = nullptr;
    float firstLeft = left;
    float x = std::floor(left);
    const char *at = text.data();
    while (at < end && x <= clipRight + reach) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, end);
        if (length <= 0) {
            break;
        }
        const float advance =
            c == '\r' ? 0.0f : font.GetCharAdvance(static_cast<ImWchar>(c)) * scale;
        if (first == nullptr && x + advance + reach >= clipLeft) {
            first = at;
            firstLeft = x;
        }
        x += advance;
        at += length;
    }
    if (first == nullptr) {
        return {};
    }
    return {std::string_view(first, static_cast<std::size_t>(at - first)), firstLeft};
}

bool isNear(Point point) {
    return std::abs(point.x) <= ImGuiCanvas::farthest && std::abs(point.y) <= ImGuiCanvas::farthest;
}

} // namespace

std::optional<ImGuiCanvas::Placed> ImGuiCanvas::place(const Rect &rect, double u0, double v0,
                                                      double u1, double v1) const {
    if (!isFinite(rect) || !(rect.size.width > 0) || !(rect.size.height > 0)) {
        return std::nullopt;
    }
    const ImVec2 clipMin = _list.GetClipRectMin();
    const ImVec2 clipMax = _list.GetClipRectMax();
    const double left = std::max({rect.left(), double(clipMin.x), -farthest});
    const double top = std::max({rect.top(), double(clipMin.y), -farthest});
    const double right = std::min({rect.right(), double(clipMax.x), farthest});
    const double bottom = std::min({rect.bottom(), double(clipMax.y), farthest});
    if (!(left < right) || !(top < bottom)) {
        return std::nullopt;
    }
    const auto across = [&](double x) {
        return u0 + (u1 - u0) * ((x - rect.left()) / rect.size.width);
    };
    const auto down = [&](double y) {
        return v0 + (v1 - v0) * ((y - rect.top()) / rect.size.height);
    };
    return Placed{{{left, top}, {right - left, bottom - top}},
                  across(left),
                  down(top),
                  across(right),
                  down(bottom)};
}

void ImGuiCanvas::addImage(unsigned int texture, const Placed &placed, ImU32 colour) {
    const Rect &shown = placed.shown;
    _list.AddImage(textureId(texture), corner(shown.left(), shown.top()),
                   corner(shown.right(), shown.bottom()), corner(placed.u0, placed.v0),
                   corner(placed.u1, placed.v1), colour);
}

void ImGuiCanvas::fillRect(const Rect &rect, const Colour &colour, float alpha) {
    if (const std::optional<Placed> placed = place(rect, 0, 0, 1, 1)) {
        const Rect &shown = placed->shown;
        _list.AddRectFilled(corner(shown.left(), shown.top()),
                            corner(shown.right(), shown.bottom()), premultiplied(colour, alpha));
    }
}

void ImGuiCanvas::drawTexture(const Rect &rect, unsigned int texture, float usedWidth,
                              float usedHeight, float alpha, bool opaque) {
    // The layer's rows run from the bottom up: its top row is at usedHeight.
    const std::optional<Placed> placed = place(rect, 0, usedHeight, usedWidth, 0);
    if (!placed) {
        return;
    }
    if (opaque) {
        _list.AddCallback(ImGuiRenderer::beginOpaqueImages, nullptr);
    }
    addImage(texture, *placed, premultiplied(Colour{1, 1, 1, 1}, alpha));
    if (opaque) {
        _list.AddCallback(ImGuiRenderer::endOpaqueImages, nullptr);
    }
}

void ImGuiCanvas::drawCircle(Point centre, double radius, const Colour &colour, float alpha,
                             bool filled) {
    const Rect box{{centre.x - radius, centre.y - radius}, {2 * radius, 2 * radius}};
    if (!isNear(centre) || !(radius < farthest) || !place(box, 0, 0, 1, 1)) {
        return;
    }
    const float r = static_cast<float>(radius);
    if (filled) {
        _list.AddCircleFilled(corner(centre.x, centre.y), r, premultiplied(colour, alpha));
    } else {
        _list.AddCircle(corner(centre.x, centre.y), r, premultiplied(colour, alpha), 0, 1);
    }
}

void ImGuiCanvas::drawLine(Point from, Point to, double width, const Colour &colour, float alpha) {
    const Rect box{{std::min(from.x, to.x) - width, std::min(from.y, to.y) - width},
                   {std::abs(to.x - from.x) + 2 * width, std::abs(to.y - from.y) + 2 * width}};
    if (!isNear(from) || !isNear(to) || !(width > 0 && width < farthest) ||
        !place(box, 0, 0, 1, 1)) {
        return;
    }
    _list.AddLine(corner(from.x, from.y), corner(to.x, to.y), premultiplied(colour, alpha),
                  static_cast<float>(width));
}

void ImGuiCanvas::drawImage(const Rect &rect, const Image &image, float alpha) {
    drawTintedImage(rect, image, Colour{1, 1, 1, 1}, alpha);
}

void ImGuiCanvas::drawTintedImage(const Rect &rect, const Image &image, const Colour &colour,
                                  float alpha) {
    // Pictures keep their rows from the top down, as the texture does. Their pixels are
    // premultiplied, so the vertex colour multiplies all four channels alike.
    if (const std::optional<Placed> placed = place(rect, 0, 0, 1, 1)) {
        addImage(_renderer.imageTexture(image, false), *placed, premultiplied(colour, alpha));
    }
}

void ImGuiCanvas::drawImageRepeated(const Rect &area, const Image &image, const Rect &tile,
                                    float alpha) {
    if (!isFinite(tile) || !(tile.size.width > 0) || !(tile.size.height > 0)) {
        return;
    }
    std::optional<Placed> placed = place(area, (area.left() - tile.left()) / tile.size.width,
                                         (area.top() - tile.top()) / tile.size.height,
                                         (area.right() - tile.left()) / tile.size.width,
                                         (area.bottom() - tile.top()) / tile.size.height);
    if (!placed) {
        return;
    }
    // Whole steps of the picture change nothing: the coordinates start in the first, where
    // floats are exact, and reach past it only where the picture repeats.
    const double stepsAcross = std::floor(placed->u0);
    const double stepsDown = std::floor(placed->v0);
    placed->u0 -= stepsAcross;
    placed->u1 -= stepsAcross;
    placed->v0 -= stepsDown;
    placed->v1 -= stepsDown;
    const bool repeats = placed->u1 > 1 || placed->v1 > 1;
    addImage(_renderer.imageTexture(image, repeats), *placed,
             premultiplied(Colour{1, 1, 1, 1}, alpha));
}

void ImGuiCanvas::drawText(Point origin, std::string_view text, float size, FontWeight weight,
                           const Colour &colour, float alpha) {
    // Lines and glyphs outside the clip rectangle the draw list leaves out itself.
    if (!isNear(origin) || !(size > 0) || !(size < farthest)) {
        return;
    }
    _renderer.noteText(text, weight);
    ImFont *font = _renderer.font(weight);
    const VisiblePart part = visiblePart(text, origin.x, size, *font, _list.GetClipRectMin().x,
                                         _list.GetClipRectMax().x);
    if (part.text.empty()) {
        return;
    }
    _list.AddText(font, size, ImVec2(part.left, static_cast<float>(origin.y)),
                  premultiplied(colour, alpha), part.text.data(),
                  part.text.data() + part.text.size());
}

void ImGuiCanvas::pushClip(const Rect &rect) {
    const double edges[] = {rect.left(), rect.top(), rect.right(), rect.bottom()};
    if (std::any_of(std::begin(edges), std::end(edges),
                    [](double edge) { return std::isnan(edge); })) {
        // Not a rectangle: it clips everything away.
        const ImVec2 from = _list.GetClipRectMin();
        _list.PushClipRect(from, from, true);
        return;
    }
    const auto bounded = [](double value) { return std::clamp(value, -farthest, farthest); };
    _list.PushClipRect(corner(bounded(edges[0]), bounded(edges[1])),
                       corner(bounded(edges[2]), bounded(edges[3])), true);
}

void ImGuiCanvas::popClip() {
    _list.PopClipRect();
}

Size ImGuiCanvas::measureText(std::string_view text, float size, FontWeight weight) const {
    _renderer.noteText(text, weight);
    const ImVec2 extent = _renderer.font(weight)->CalcTextSizeA(size, FLT_MAX, 0, text.data(),
                                                                text.data() + text.size());
    return {extent.x, extent.y};
}

} // namespace platform::ui
