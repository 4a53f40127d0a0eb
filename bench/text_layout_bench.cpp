// Time to draw one text of L characters, for L and 2L, in a headless frame of the renderer, with
// the bundle's dialog font (190 characters) and with that font behind F others (a font that also
// holds, say, a script's ideographs), for F and 2F: the text is spread over the dialog font's
// characters. The peer draws as many glyphs that are all the font's first character, which a
// search of the font's characters finds at once: what the text costs beyond its glyphs' draws is
// the finding of each character's glyph. Each frame ends with glFinish. The same finding alone,
// through the font's glyph index and by a search of its characters, shows that part apart.
#include "bench/support/OffscreenDrawing.h"
#include "tests/support/SceneDevice.h"
#include "tests/support/SceneStore.h"
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/GlyphIndex.h"
#include "vorlund/framework/opengl/SceneDocument.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorlund;
using namespace vorlund::opengl;

constexpr int width = 1280, height = 800;

// The bundle's dialog font, read as the programs read it, with an atlas of its own size in place
// of its image file (which the benchmark has no bundle to load from), and `others` characters
// from U+4E00 on before its own, each with the glyph of its first.
Reference addDialogFont(testsupport::SceneStore &scene, int others) {
    std::ifstream file(VORLUND_SOURCE_DIR "/bundles/common/DialogFont20.xml", std::ios::binary);
    const std::string document{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    MBufferedInputStream stream(
        new MBufferedInputStreamProviderBytes(MBytesCRef(document.data(), document.size())), 1024);
    const auto transaction = scene.store->createTransaction();
    SceneDocument::read(&stream, scene.contextReference, scene.store, transaction);
    transaction->commit();
    const Reference font(GLTextBuffer::vocabulary.type,
                         static_cast<MUniqueId>(0xea8918c7e8db2fbaull));
    const auto dialogFont = scene.get<GLTextBuffer>(font);
    // Glyph 0 repeated in front of the font's own glyphs, in its vertex or coordinate data.
    auto withOthers = [&]<class Data>(const Reference &data, size_t glyphBytes, Data *) {
        const MBytesCRef bytes = scene.get<Data>(data).data;
        std::string grown;
        for (int other = 0; other < others; ++other) {
            grown.append(bytes.data(), glyphBytes);
        }
        grown.append(bytes.data(), bytes.size());
        scene.change<Data>(data, [&](Data &d) { d.data = MBytesCRef(grown.data(), grown.size()); });
    };
    withOthers(dialogFont.vertices, 4 * 3 * sizeof(float), static_cast<GLVertices *>(nullptr));
    withOthers(dialogFont.texCoords, 4 * 2 * sizeof(float), static_cast<GLTexCoords *>(nullptr));
    std::wstring characters;
    for (int other = 0; other < others; ++other) {
        characters += static_cast<wchar_t>(0x4e00 + other);
    }
    characters += dialogFont.characters.text();
    scene.change<GLTextBuffer>(font, [&](GLTextBuffer &f) {
        const std::vector<char> atlas(512 * 512 * 2, char(0x7f));
        f.data = MBytesCRef(atlas.data(), atlas.size());
        f.url = MStringCRef();
        f.width = 512;
        f.height = 512;
        f.characters = characters;
    });
    return font;
}

// L characters in lines of 100: every character of the dialog font in turn, or the font's first
// one only.
std::wstring textOf(const std::wstring &characters, int others, int length, bool spread) {
    const size_t own = characters.size() - size_t(others);
    std::wstring text;
    for (int index = 0; index < length; ++index) {
        text += index % 100 == 99 ? L'\n'
                : spread          ? characters[size_t(others) + size_t(index) % own]
                                  : characters[0];
    }
    return text;
}

void frames(benchmark::State &state, bool spread) {
    const std::optional<benchsupport::OffscreenDrawing> drawing =
        benchsupport::openOffscreenDrawing(state, width, height);
    if (!drawing) {
        return;
    }
    testsupport::SceneStore scene;
    testsupport::TestOpenGLDevice device;
    const testsupport::EnabledDevice enabled(device, scene);
    const int others = static_cast<int>(state.range(1));
    const Reference font = addDialogFont(scene, others);
    const Reference window = scene
                                 .add<GLWindow>(scene.contextReference,
                                                [](GLWindow &w) {
                                                    w.width = width;
                                                    w.height = height;
                                                })
                                 .getReference();
    const Reference viewport = scene.add<GLViewport>(window).getReference();
    const Reference view = scene
                               .add<GLView>(viewport,
                                            [](GLView &v) {
                                                v.right = width;
                                                v.bottom = height;
                                            })
                               .getReference();
    const std::wstring characters = scene.get<GLTextBuffer>(font).characters.text();
    scene.add<GLText>(view, [&](GLText &t) {
        t.textBuffer = font;
        t.text = textOf(characters, others, static_cast<int>(state.range(0)), spread);
        t.tx = 10;
        t.ty = 10;
        t.sx = 8;
        t.sy = 8;
        t.hAlign = 2;
        t.vAlign = 2;
    });
    OpenGLDeviceContextMetaData metaData;
    drawing->startDrawing(metaData);
    const auto node = device.getStoreStruct()->getNode(window);
    auto draw = [&] {
        MThreadMutexLock lock(node->mutex);
        device.drawWindow(device.getContext(), metaData, *node->object, node, 0, 0);
        glFinish();
    };
    draw(); // the atlas is uploaded and the data bytes cached once
    for (auto _ : state) {
        draw();
    }
    state.counters["font"] = static_cast<double>(characters.size());
}

// The layout's own part of the same text: each character's glyph found through the font's glyph
// index, against the peer that searches the font's characters for each.
template <class FindGlyph> void findGlyphs(benchmark::State &state, FindGlyph findGlyph) {
    testsupport::SceneStore scene;
    const int others = static_cast<int>(state.range(1));
    const MStringCRef characters = scene.get<GLTextBuffer>(addDialogFont(scene, others)).characters;
    const std::wstring text =
        textOf(characters.text(), others, static_cast<int>(state.range(0)), true);
    const GlyphIndex index(characters);
    for (auto _ : state) {
        size_t sum = 0;
        for (const wchar_t character : text) {
            sum += findGlyph(index, characters.view(), character);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["font"] = static_cast<double>(characters.length());
}

void BM_GlyphsFromTheIndex(benchmark::State &state) {
    findGlyphs(state, [](const GlyphIndex &index, std::wstring_view, wchar_t character) {
        return index.glyphOf(character);
    });
}
void BM_GlyphsFromASearch(benchmark::State &state) {
    findGlyphs(state, [](const GlyphIndex &, std::wstring_view characters, wchar_t character) {
        return characters.find(character);
    });
}

void BM_TextFrameSpreadOverTheFont(benchmark::State &state) {
    frames(state, true);
}
void BM_TextFrameOfTheFirstCharacter(benchmark::State &state) {
    frames(state, false);
}

void sizes(benchmark::internal::Benchmark *benchmark) {
    benchmark->ArgNames({"characters", "others"});
    for (const int others : {0, 5000, 10000}) {
        for (const int length : {5000, 10000}) {
            benchmark->Args({length, others});
        }
    }
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_GlyphsFromTheIndex)->Apply(sizes);
BENCHMARK(BM_GlyphsFromASearch)->Apply(sizes);
BENCHMARK(BM_TextFrameSpreadOverTheFont)->Apply(sizes);
BENCHMARK(BM_TextFrameOfTheFirstCharacter)->Apply(sizes);

} // namespace
