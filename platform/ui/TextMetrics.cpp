// Text metrics from a font atlas of our own that never becomes a texture: ImGui's atlas needs
// no context to load faces and measure with them. It grows with the text measured, as the
// windows' atlases grow with the text they draw, so that text of any script the face has is
// measured as it is drawn; its pixels are dropped after each build, so the whole face fits.
#include "platform/ui/TextMetrics.h"

#include "platform/ui/InterfaceFace.h"

#include <imgui.h>

#include <cfloat>
#include <memory>

namespace platform::ui {

namespace {

constexpr float atlasSize = 17;

// Whether text of that width fits the room. The room often comes from a share of a bar times
// the bar's width, which lands a rounding step short of the width it was made from (a title's
// place at 700 points wide): a text within a thousandth of a point of the room fits.
bool fitsWithin(double textWidth, double room) {
    return textWidth <= room + 1e-3;
}

struct Faces {
    ImFontAtlas atlas;
    std::vector<InterfaceFace> faces;

    Faces() {
        for (FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
            faces.emplace_back(atlas, weight, atlasSize, ImFontConfig(), GlyphPages::pageCount);
        }
        build();
    }

    void build() {
        atlas.Build();
        atlas.ClearTexData(); // the glyphs' metrics stay
    }

    ImFont &face(FontWeight weight, std::string_view text) {
        InterfaceFace &face = faces[weight == FontWeight::bold ? 1 : 0];
        if (face.noteText(text)) {
            face.admitWanted(atlas);
            build();
        }
        return *face.font();
    }
};

ImFont &face(FontWeight weight, std::string_view text = {}) {
    static Faces built; // on first use, kept for the process
    return built.face(weight, text);
}

} // namespace

Size measureText(std::string_view text, float size, FontWeight weight) {
    const ImVec2 extent =
        face(weight, text).CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    return {extent.x, extent.y};
}

std::string truncatedText(std::string_view text, float size, FontWeight weight, double width) {
    if (fitsWithin(measureText(text, size, weight).width, width)) {
        return std::string(text);
    }
    // The ends of whole UTF-8 characters, the longest start that fits found by halving.
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ends.push_back(i);
        }
    }
    auto shortened = [&](std::size_t end) {
        std::string_view start = text.substr(0, end);
        while (!start.empty() && start.back() == ' ') {
            start.remove_suffix(1);
        }
        return std::string(start) + std::string(ellipsis);
    };
    std::size_t fits = 0; // characters
    std::size_t low = 1, high = ends.size();
    while (low <= high && high > 0) {
        const std::size_t middle = (low + high) / 2;
        if (fitsWithin(measureText(shortened(ends[middle - 1]), size, weight).width, width)) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (fits > 0) {
        return shortened(ends[fits - 1]);
    }
    return fitsWithin(measureText(ellipsis, size, weight).width, width) ? std::string(ellipsis)
                                                                        : std::string();
}

FittedText fittedText(std::string_view text, float size, float minimumSize, FontWeight weight,
                      double width) {
    for (float tried = size; tried >= minimumSize; tried -= 0.5f) {
        if (fitsWithin(measureText(text, tried, weight).width, width)) {
            return {std::string(text), tried};
        }
    }
    return {truncatedText(text, minimumSize, weight, width), minimumSize};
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
