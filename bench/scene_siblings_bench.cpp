// Time to read a scene document of N quads side by side under one container into a drawing store
// and commit it, with the store's tree mirror following the commit as every program has it (the
// OpenGL device enabled over the store), for N and 2N: the quads' keys ("order") ascending as a
// document is written, all equal, or descending. The peer reads the same bytes into a store that
// no mirror follows. Then the time to remove that container again, mirror and all. A cost in
// proportion to the document doubles with N; one that walks the earlier siblings per quad
// quadruples.
#include "tests/support/SceneDevice.h"
#include "tests/support/SceneStore.h"
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/SceneDocument.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vorlund;

enum Keys { ascending, equal, descending };

// A window showing one container of `quads` quads side by side, keyed as `keys` says.
std::string sceneOfQuads(int quads, Keys keys) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<MetaStore modelId=\"b6d2815c54e35037\">\n"
        "<GLVertices _id=\"a1\" data=\"AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAA"
        "AAAACAPwAAgD8AAAAA\"/>\n<GLWindow _id=\"b1\"><GLViewport _id=\"b2\"><GLView "
        "_id=\"b3\" right=\"1000\" bottom=\"1000\">\n<GLContainer _id=\"c0\">\n";
    char quad[320];
    for (int index = 0; index < quads; ++index) {
        const int order = keys == ascending ? index : keys == equal ? 0 : quads - index;
        std::snprintf(quad, sizeof quad,
                      "<GLDrawArrays _id=\"%x\" order=\"%d\" vertices=\"@b6d2815c54e35037:"
                      "GLVertices#a1\" count=\"4\" primitiveType=\"5\" tx=\"%d\" ty=\"%d\" "
                      "color=\"4278190335\"/>\n",
                      0x100 + index, order, index % 100 * 10, index / 100 * 10);
        text += quad;
    }
    text += "</GLContainer></GLView></GLViewport></GLWindow>\n</MetaStore>\n";
    return text;
}

// A drawing store, with the OpenGL device (and so the tree mirror) enabled over it or not.
struct Scene {
    explicit Scene(bool mirrored) {
        if (mirrored) {
            enabled.emplace(device, store);
        }
    }
    void read(const std::string &document) {
        MBufferedInputStream stream(
            new MBufferedInputStreamProviderBytes(MBytesCRef(document.data(), document.size())),
            1024);
        const auto transaction = store.store->createTransaction();
        opengl::SceneDocument::read(&stream, store.contextReference, store.store, transaction);
        transaction->commit();
    }
    void removeWindow() { store.store->remove(Reference(opengl::GLWindow::vocabulary.type, 0xb1)); }

    testsupport::SceneStore store;
    testsupport::TestOpenGLDevice device;
    std::optional<testsupport::EnabledDevice> enabled;
};

void reads(benchmark::State &state, bool mirrored) {
    const int quads = static_cast<int>(state.range(0));
    const std::string document = sceneOfQuads(quads, static_cast<Keys>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(mirrored);
        state.ResumeTiming();
        scene->read(document);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["quads"] = quads;
}

void BM_ReadQuadsMirrored(benchmark::State &state) {
    reads(state, true);
}
void BM_ReadQuadsUnmirrored(benchmark::State &state) {
    reads(state, false);
}

void BM_RemoveQuadsMirrored(benchmark::State &state) {
    const int quads = static_cast<int>(state.range(0));
    const std::string document = sceneOfQuads(quads, static_cast<Keys>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(true);
        scene->read(document);
        state.ResumeTiming();
        scene->removeWindow();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["quads"] = quads;
}

void sizes(benchmark::internal::Benchmark *benchmark) {
    benchmark->ArgNames({"quads", "keys"});
    for (const Keys keys : {ascending, equal, descending}) {
        for (const int quads : {2400, 4800, 9600}) {
            benchmark->Args({quads, keys});
        }
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadQuadsMirrored)->Apply(sizes);
BENCHMARK(BM_ReadQuadsUnmirrored)->Apply(sizes);
BENCHMARK(BM_RemoveQuadsMirrored)->Apply(sizes);

} // namespace
