// The count of a frame's draws: scenes whose proxies and generated textures repeat what they
// show, counted as the renderer draws them (each proxy with its repeats, a proxy whose target is
// already being drawn drawing nothing, nesting ending after the renderer's depth), and counting
// that stops past its limit however many draws the scene asks for.
#include "vorlund/framework/opengl/FrameDrawCount.h"

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/xml/MXMLReader.h"

#include "tests/support/ProxyScenes.h"
#include "tests/support/SceneStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

using namespace vorlund;
using namespace vorlund::opengl;
using testsupport::drawModel;

namespace {

// The window, its viewport and its view.
constexpr int64_t frame = 3;

std::string proxyOf(const std::string &id, const std::string &target) {
    return "<GLProxyComponent _id=\"" + id + "\" proxy=\"@" + drawModel + ":GLContainer#" + target +
           "\"/>";
}

std::string quad(const std::string &id, const std::string &texture = "") {
    return "<GLDrawArrays _id=\"" + id + "\" vertices=\"@" + drawModel +
           ":GLVertices#a1\" count=\"4\" primitiveType=\"5\"" +
           (texture.empty() ? "" : " texture=\"@" + drawModel + ":GLGenTexture#" + texture + "\"") +
           "/>";
}

// n containers in the view, each with a quad and a proxy of every other one.
std::string clique(int n) {
    std::string components;
    for (int one = 1; one <= n; ++one) {
        components +=
            "<GLContainer _id=\"c" + std::to_string(one) + "\">" + quad("d" + std::to_string(one));
        for (int other = 1; other <= n; ++other) {
            if (other != one) {
                components += proxyOf("a" + std::to_string(one) + "0" + std::to_string(other),
                                      "c" + std::to_string(other));
            }
        }
        components += "</GLContainer>";
    }
    return testsupport::sceneDocument(components);
}

// Generated textures f1 ... fN beside the window: f1 shows a quad, every later one two quads
// that show the one before; the view shows fN. With `loop`, f1 also shows fN.
std::string generatedTextures(int levels, bool loop) {
    std::string textures;
    for (int level = 1; level <= levels; ++level) {
        const std::string n = std::to_string(level), before = "f" + std::to_string(level - 1);
        std::string shown =
            level == 1 ? quad("d" + n) : quad("d" + n + "a", before) + quad("d" + n + "b", before);
        if (loop && level == 1) {
            shown += quad("d1c", "f" + std::to_string(levels));
        }
        textures += "<GLGenTexture _id=\"f" + n + "\" width=\"8\" height=\"8\" refresh=\"1\">" +
                    "<GLViewport _id=\"e" + n + "\"><GLView _id=\"e0" + n + "\">" + shown +
                    "</GLView></GLViewport></GLGenTexture>";
    }
    return testsupport::sceneDocument(quad("d0", "f" + std::to_string(levels)), textures);
}

// The draws of a container at the end of a fan-out: c0 draws itself and its quad, every later
// container itself and, per proxy, the proxy and what the container before it draws.
int64_t fanOutDraws(int levels, int fanOut) {
    int64_t draws = 2;
    for (int level = 1; level <= levels; ++level) {
        draws = 1 + fanOut * (1 + draws);
    }
    return draws;
}

// What a container of a clique of n draws while `free` other containers are not being drawn
// already: itself, its quad and its proxies, and through each proxy of a free container that
// one's draws; the proxies of the others draw nothing.
int64_t cliqueDraws(int n, int free) {
    return free == 0 ? 1 + 1 + (n - 1) : 1 + 1 + (n - 1) + free * cliqueDraws(n, free - 1);
}

// What drawing generated texture fN draws: itself, its viewport and view, and its quads with
// what each one's texture draws.
int64_t generatedTextureDraws(int levels) {
    return levels == 1 ? 4 : 3 + 2 * (1 + generatedTextureDraws(levels - 1));
}

// Reads the document under a new store's GLContext in one transaction and counts the frame as
// that transaction sees it, then again once it is committed: the two must agree.
int64_t countOf(const std::string &document, int64_t limit) {
    testsupport::SceneStore scene;
    const auto transaction = scene.store->createTransaction();
    MBufferedInputStream stream(
        new MBufferedInputStreamProviderBytes(MBytesCRef(document.data(), document.size()), 4096),
        4096);
    MXMLReader::read(&stream, scene.contextReference, {}, scene.store, transaction);
    const int64_t beforeCommit = FrameDrawCount::count(*scene.store, transaction, limit);
    transaction->commit();
    EXPECT_EQ(FrameDrawCount::count(*scene.store, {}, limit), beforeCommit);
    return beforeCommit;
}

TEST(FrameDrawCountTest, DrawsAreCountedAsTheRendererDrawsThem) {
    constexpr int64_t limit = 1000000;
    const int deepest = OpenGLDevice::maximumNesting;
    const struct Case {
        const char *name;
        std::string document;
        int64_t draws;
    } cases[] = {
        // The window showing the fan-out's last container through one proxy.
        {"fan-out 2, 5 levels", testsupport::fanOutScene(5, 2), frame + 1 + fanOutDraws(5, 2)},
        {"fan-out 3, 6 levels", testsupport::fanOutScene(6, 3), frame + 1 + fanOutDraws(6, 3)},
        {"fan-out 2, 16 levels", testsupport::fanOutScene(16, 2), frame + 1 + fanOutDraws(16, 2)},
        // Every container in the view draws its own fan-out.
        {"fan-outs side by side", testsupport::sceneDocument(testsupport::proxyFanOut(4, 2)),
         [] {
             int64_t draws = frame;
             for (int level = 0; level <= 4; ++level) {
                 draws += fanOutDraws(level, 2);
             }
             return draws;
         }()},
        // A chain twice as deep as the renderer goes: it draws the components down to its
        // depth, and nothing of the rest.
        {"a chain past the deepest nesting", testsupport::fanOutScene(40, 1), frame + deepest},
        {"a chain within the deepest nesting", testsupport::fanOutScene(30, 1),
         frame + 1 + fanOutDraws(30, 1)},
        // A proxy inside the container it shows draws nothing; so does each proxy whose
        // container is already being drawn, which leaves every path through the clique.
        {"a proxy of its own container",
         testsupport::sceneDocument("<GLContainer _id=\"c1\">" + quad("d1") + proxyOf("ab1", "c1") +
                                    "</GLContainer>"),
         frame + 3},
        {"a clique of 3", clique(3), frame + 3 * cliqueDraws(3, 2)},
        {"a clique of 5", clique(5), frame + 5 * cliqueDraws(5, 4)},
        // A text draws once per character as well.
        {"a text shown three times",
         testsupport::sceneDocument("<GLContainer _id=\"c1\"><GLText _id=\"a7\" text=\"hello "
                                    "world\"/></GLContainer>" +
                                    proxyOf("ab1", "c1") + proxyOf("ab2", "c1")),
         frame + 3 * 13 + 2},
        // A generated texture is drawn again for every quad that shows it; one drawn inside
        // itself shows nothing there.
        {"generated textures, 6 levels", generatedTextures(6, false),
         frame + 1 + generatedTextureDraws(6)},
        {"generated textures in a loop", generatedTextures(3, true),
         frame + 1 + generatedTextureDraws(3) + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countOf(c.document, limit), c.draws);
    }
}

// However many draws a scene asks for, the count ends once it passes its limit.
TEST(FrameDrawCountTest, CountingStopsPastTheLimit) {
    constexpr int64_t limit = 10000;
    const struct Case {
        const char *name;
        std::string document;
    } cases[] = {
        {"fan-out 2, 39 levels", testsupport::fanOutScene(39, 2)},
        {"fan-out 3, 25 levels", testsupport::fanOutScene(25, 3)},
        {"fan-out 2, 39 levels side by side",
         testsupport::sceneDocument(testsupport::proxyFanOut(39, 2))},
        // Every path through the clique, drawn anew for each way in: 9! and more.
        {"a clique of 9", clique(9)},
        {"generated textures, 30 levels", generatedTextures(30, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countOf(c.document, limit), limit + 1);
    }
}

} // namespace
