// Text metrics from a font atlas of our own that never becomes a texture: ImGui's atlas needs
// no context to load faces and measure with them.
#include "platform/ui/TextMetrics.h"

#include "platform/log/SystemLog.h"

#include <imgui.h>

#include <cfloat>
#include <memory>

namespace platform::ui {

namespace {

constexpr float atlasSize = 17;

struct Faces {
    ImFontAtlas atlas;
    ImFont *fonts[2] = {};

    Faces() {
        for (FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
            ImFont *font = atlas.AddFontFromFileTTF(fontFile(weight), atlasSize);
            if (font == nullptr) {
                systemLog(LogLevel::warning, "no font at %s", fontFile(weight));
                ImFontConfig fallback;
                fallback.SizePixels = atlasSize;
                font = atlas.AddFontDefault(&fallback);
            }
            fonts[weight == FontWeight::bold ? 1 : 0] = font;
        }
        atlas.Build();
    }
};

ImFont &face(FontWeight weight) {
    static Faces faces; // built on first use, kept for the process
    return *faces.fonts[weight == FontWeight::bold ? 1 : 0];
}

} // namespace

const char *fontFile(FontWeight weight) {
    return weight == FontWeight::bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                      : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

Size measureText(std::string_view text, float size, FontWeight weight) {
    const ImVec2 extent =
        face(weight).CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    return {extent.x, extent.y};
}

double lineHeight(float size, FontWeight weight) {
    return measureText("", size, weight).height;
}

double ascent(float size, FontWeight weight) {
    const ImFont &font = face(weight);
    return font.Ascent * size / font.FontSize;
}

std::vector<std::string> wrapText(std::string_view text, float size, FontWeight weight,
                                  double width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view paragraph = text.substr(start, end - start);
        std::string line;
        std::size_t word = 0;
        while (word < paragraph.size()) {
            std::size_t wordEnd = paragraph.find(' ', word);
            if (wordEnd == std::string_view::npos) {
                wordEnd = paragraph.size();
            }
            const std::string_view piece = paragraph.substr(word, wordEnd - word);
            std::string longer =
                line.empty() ? std::string(piece) : line + " " + std::string(piece);
            if (!line.empty() && measureText(longer, size, weight).width > width) {
                lines.push_back(std::move(line));
                longer = std::string(piece);
            }
            line = std::move(longer);
            word = wordEnd + 1;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace platform::ui
