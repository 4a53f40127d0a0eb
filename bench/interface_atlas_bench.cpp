// The interface font atlas as it grows with the text a window shows (GlyphPages.h), at the
// window scales 1 to 3: what it takes (counters: the atlas's pixels and the texture of four bytes
// a pixel made of them) with the Latin base alone, with one more script (Cyrillic), with the
// limit of pages filled by the eight pages of the face whose glyphs take the most room, and, as
// the peer, with every character of the face, which is what the limit avoids. The time is that
// of a frame whose text brings a page the atlas lacks (the atlas built anew, headless: draw data
// only), against a frame of text the atlas holds.
#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/InterfaceFace.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace platform::ui;

constexpr float fontSize = ImGuiRenderer::fontSize;

std::string utf8(unsigned int c) {
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

// Every character of the page starting at first, control characters and surrogates left out.
std::string pageText(unsigned int first) {
    std::string text;
    for (unsigned int c = std::max(first, 0xA0u); c < first + GlyphPages::pageSize; ++c) {
        if (c < 0xD800 || c > 0xDFFF) {
            text += utf8(c);
        }
    }
    return text;
}

struct WholeFace {
    ImFontAtlas atlas;
    std::vector<InterfaceFace> faces;
    // The pages of the regular face by the room their glyphs take in the atlas, most first.
    std::vector<unsigned int> pagesByRoom;

    explicit WholeFace(double scale) {
        ImFontConfig config;
        config.OversampleH = 2; // as the renderer makes its faces
        std::string everything;
        for (unsigned int page = 0; page < 0x10000; page += GlyphPages::pageSize) {
            everything += pageText(page);
        }
        for (FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
            faces.emplace_back(atlas, weight, fontSize * static_cast<float>(scale), config,
                               GlyphPages::pageCount);
            faces.back().noteText(everything);
            faces.back().admitWanted(atlas);
        }
        atlas.Build();
        std::map<unsigned int, double> room;
        const ImFont &regular = *faces.front().font();
        for (const ImFontGlyph &glyph : regular.Glyphs) {
            if (!faces.front().pages().holds(glyph.Codepoint) || glyph.Codepoint < 0x180) {
                continue; // the base's, and the box
            }
            room[glyph.Codepoint / GlyphPages::pageSize * GlyphPages::pageSize] +=
                (glyph.U1 - glyph.U0) * (glyph.V1 - glyph.V0);
        }
        for (const auto &[page, area] : room) {
            pagesByRoom.push_back(page);
        }
        std::stable_sort(pagesByRoom.begin(), pagesByRoom.end(),
                         [&](unsigned int a, unsigned int b) { return room[a] > room[b]; });
    }
};

void reportAtlas(benchmark::State &state, Size pixels) {
    state.counters["atlas_pixels"] = pixels.width * pixels.height;
    state.counters["texture_MiB"] = pixels.width * pixels.height * 4 / 1048576.0;
}

// A renderer whose frames have shown the texts, its atlas built for them.
Size atlasShowing(double scale, const std::vector<std::string> &texts) {
    ImGuiRenderer renderer(scale, ImGuiRenderer::Output::drawDataOnly);
    for (int frame = 0; frame < 2; ++frame) {
        renderer.beginFrame({320, 480});
        for (const std::string &text : texts) {
            renderer.noteText(text, FontWeight::regular);
            renderer.noteText(text, FontWeight::bold);
        }
        renderer.endFrame(0, 0);
    }
    return renderer.fontAtlasSize();
}

void BM_AtlasLatinBase(benchmark::State &state) {
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        reportAtlas(state, atlasShowing(scale, {}));
    }
}

void BM_AtlasWithCyrillic(benchmark::State &state) {
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        reportAtlas(state, atlasShowing(scale, {pageText(0x0400)}));
    }
}

void BM_AtlasAtItsLimit(benchmark::State &state) {
    const double scale = static_cast<double>(state.range(0));
    const WholeFace whole(scale);
    std::vector<std::string> texts;
    for (std::size_t page = 0; page < interfacePageLimit; ++page) {
        texts.push_back(pageText(whole.pagesByRoom[page]));
    }
    for (auto _ : state) {
        reportAtlas(state, atlasShowing(scale, texts));
    }
}

void BM_PeerAtlasOfTheWholeFace(benchmark::State &state) {
    for (auto _ : state) {
        const WholeFace whole(static_cast<double>(state.range(0)));
        reportAtlas(state, {static_cast<double>(whole.atlas.TexWidth),
                            static_cast<double>(whole.atlas.TexHeight)});
    }
}

// Frames each bringing one of twice as many pages as the atlas holds: every frame builds it.
void BM_FrameThatBringsAScript(benchmark::State &state) {
    ImGuiRenderer renderer(static_cast<double>(state.range(0)),
                           ImGuiRenderer::Output::drawDataOnly);
    const unsigned int scripts[] = {0x0380, 0x0400, 0x0580, 0x0600, 0x0680, 0x0700, 0x0780, 0x0900,
                                    0x1E00, 0x1E80, 0x1F00, 0x1F80, 0x2200, 0x2280, 0x2500, 0x2700};
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string text = pageText(scripts[next++ % std::size(scripts)]);
        renderer.beginFrame({320, 480});
        renderer.noteText(text, FontWeight::regular);
        renderer.discardFrame();
        renderer.beginFrame({320, 480});
        renderer.noteText(text, FontWeight::regular);
        renderer.endFrame(0, 0);
    }
}

// The peer: frames of a text the atlas holds already.
void BM_FrameOfAHeldScript(benchmark::State &state) {
    ImGuiRenderer renderer(static_cast<double>(state.range(0)),
                           ImGuiRenderer::Output::drawDataOnly);
    const std::string text = pageText(0x0400);
    for (auto _ : state) {
        renderer.beginFrame({320, 480});
        renderer.noteText(text, FontWeight::regular);
        if (renderer.wantsCharacters()) {
            renderer.discardFrame();
            continue;
        }
        renderer.endFrame(0, 0);
    }
}

BENCHMARK(BM_AtlasLatinBase)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasWithCyrillic)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtlasAtItsLimit)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAtlasOfTheWholeFace)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameThatBringsAScript)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOfAHeldScript)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
