// The layout listeners run by the device's store notifications: viewport placements for the
// example windows as a table, the texture layout's quad (placed once, rescaled after, gone for
// good with its view) and the updater's copy.
#include "vorlund/framework/opengl/MTextureLayout.h"
#include "vorlund/framework/opengl/MUpdater.h"
#include "vorlund/framework/opengl/MViewportLayout.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include "tests/support/SceneDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

// Members are built in the order they are declared, so `enabled` gets a scene and device that
// already exist; the window is added to the store in the constructor body, after all members
// exist.
class OpenGLLayoutTest : public ::testing::Test {
protected:
    OpenGLLayoutTest() { window = scene.add<GLWindow>(scene.contextReference).getReference(); }

    // The change goes through the store, which notifies any listener registered on the window.
    void resizeWindow(int32_t width, int32_t height) {
        scene.change<GLWindow>(window, [&](GLWindow &w) {
            w.width = width;
            w.height = height;
        });
    }
    // Used to count the children of a given type that the layouts leave under a viewport.
    MetaObjectList childrenOf(const Reference &parent, const Reference &type) {
        return scene.store->query(parent, type, true, constants::matchAllCriterion, 0, -1,
                                  MStringCRef());
    }

    testsupport::SceneStore scene;
    testsupport::TestOpenGLDevice device;
    testsupport::EnabledDevice enabled{device, scene};
    Reference window;
};

struct Placement {
    int32_t x, y, width, height;
    // The defaulted == compares all four fields, and the operator<< below lets gtest print a
    // placement that does not match.
    bool operator==(const Placement &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Placement &p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.width << " x " << p.height << ")";
}

// Worked examples at 320 x 480: centred across gives x = (320 - 100) / 2 = 110, and centred on the
// top line gives y = -50 / 2 = -25; on the bottom line y = 480 - 25 = 455; for aspect 2 the height
// 480 makes the width 240, centred at x = (320 - 240) / 2 = 40.
TEST_F(OpenGLLayoutTest, AWindowSizeChangePlacesItsViewports) {
    using Make = std::function<MViewportLayout *(const GLViewport &)>;
    struct Case {
        const char *name;
        Make make;
        Placement before, after;
    } const cases[] = {
        {"no margins, centred across, centre on the top line",
         [](const GLViewport &v) { return new MViewportLayout(v, 0, 0, -1, false, false, -1.0f); },
         {0, 0, 100, 50},
         {110, -25, 100, 50}},
        {"fractions, both fills, square",
         [](const GLViewport &v) {
             return new MViewportLayout(v, 0.1f, 0.1f, 0.4f, 0.0f, 0, -1, true, true, 1.0f);
         },
         {0, 0, 100, 50},
         {32, 64, 256, 256}},
        {"fill without aspect, margins wider than the window",
         [](const GLViewport &v) {
             // Margins of 200 each leave less than nothing of 320, so the width is 0; the height
             // keeps 50 and is centred at (480 - 50) / 2 = 215.
             return new MViewportLayout(v, 200, 200, 10, 10, 0, 0, true, false, -1.0f);
         },
         {0, 0, 100, 50},
         {200, 215, 0, 50}},
        {"alignment 2 leaves x; centre on the bottom line",
         [](const GLViewport &v) { return new MViewportLayout(v, 0, 2, 1, false, false, -1.0f); },
         {7, 0, 100, 50},
         {7, 455, 100, 50}},
        {"fill height between margins, centre on the left line",
         [](const GLViewport &v) {
             return new MViewportLayout(v, 5, 5, 20, 30, -1, 0, false, true, -1.0f);
         },
         {0, 0, 100, 50},
         {-45, 20, 100, 430}},
        {"aspect too tall for the room: sized by the height",
         [](const GLViewport &v) { return new MViewportLayout(v, 0, 0, 0, true, false, 2.0f); },
         {0, 0, 100, 50},
         {40, 0, 240, 480}},
    };
    for (const Case &test : cases) {
        // Going back to 0 x 0 first makes the resize to 320 x 480 a change for every case, not
        // only the first.
        resizeWindow(0, 0);
        const GLViewport viewport = scene.add<GLViewport>(window, [&](GLViewport &v) {
            v.x = test.before.x;
            v.y = test.before.y;
            v.width = test.before.width;
            v.height = test.before.height;
        });
        const MSimpleSharedPointer<MGLUpdateListener> layout(test.make(viewport));
        device.addUpdateListener(window, layout);
        resizeWindow(320, 480);
        const auto placed = scene.get<GLViewport>(viewport.getReference());
        EXPECT_EQ((Placement{placed.x, placed.y, placed.width, placed.height}), test.after)
            << test.name;
        // The listener and viewport are removed so that no later case's resize reaches this
        // layout.
        device.removeUpdateListener(window, layout);
        scene.store->remove(viewport.getReference());
    }
}

TEST_F(OpenGLLayoutTest, ALayoutWhoseViewportIsGoneWritesNothing) {
    const GLViewport viewport = scene.add<GLViewport>(window);
    MViewportLayout layout(viewport, 0, 0, 0, true, true, -1.0f);
    scene.store->remove(viewport.getReference());
    resizeWindow(320, 480);
    // objectChanged is called directly after the viewport is gone; the check is that the layout
    // does not bring it back.
    layout.objectChanged(device, scene.get<GLWindow>(window), scene.get<GLWindow>(window));
    EXPECT_FALSE(scene.store->get(viewport.getReference()));
}

class TextureLayoutTest : public OpenGLLayoutTest {
protected:
    TextureLayoutTest() {
        texture = scene
                      .add<GLTexture>(scene.contextReference,
                                      [](GLTexture &t) {
                                          t.width = 256;
                                          t.height = 256;
                                      })
                      .getReference();
        // A fresh viewport with no views under it; the texture is 256 x 256.
        viewport = scene.add<GLViewport>(window).getReference();
    }
    void resizeViewport(int32_t width, int32_t height) {
        scene.change<GLViewport>(viewport, [&](GLViewport &v) {
            v.width = width;
            v.height = height;
        });
    }

    Reference texture, viewport;
};

TEST_F(TextureLayoutTest, PlacesOneViewAndQuadThenOnlyRescales) {
    // Worked numbers at 320 x 480: tsx = 320 / 256 = 1.25 and tsy = 480 / 256 = 1.875, and the
    // moves centre them, ttx = (1 - 1.25) / 2 = -0.125 and tty = (1 - 1.875) / 2 = -0.4375.
    const MSimpleSharedPointer<MTextureLayout> layout(new MTextureLayout(texture, 0, 0, -1, -1));
    device.addUpdateListener(viewport, layout);
    resizeViewport(320, 480);

    const MetaObjectList views = childrenOf(viewport, GLDrawModelVocabulary::GLView::type);
    ASSERT_EQ(views->size(), 1u);
    const auto &view = static_cast<const GLView &>(*(*views)[0]);
    // The view spans -0.5..0.5 with top = -0.5 and bottom = 0.5, so y grows downwards.
    EXPECT_EQ((std::array{view.left, view.right, view.bottom, view.top}),
              (std::array{-0.5f, 0.5f, 0.5f, -0.5f}));
    auto quad = scene.get<GLDrawArrays>(layout->getQuad().getReference());
    EXPECT_EQ(quad.getPartOf(), view.getReference());
    EXPECT_EQ(quad.texture, texture);
    EXPECT_EQ(quad.vertices.instanceId, MTextureLayout::quadVertices);
    EXPECT_EQ(quad.texCoords.instanceId, MTextureLayout::quadTexCoords);
    EXPECT_EQ((std::array{quad.tsx, quad.tsy, quad.ttx, quad.tty}),
              (std::array{1.25f, 1.875f, -0.125f, -0.4375f}));

    // At height 400: tsy = 400 / 256 = 1.5625 and tty = (1 - 1.5625) / 2 = -0.28125, with no
    // second view added.
    resizeViewport(320, 400);
    EXPECT_EQ(childrenOf(viewport, GLDrawModelVocabulary::GLView::type)->size(), 1u);
    quad.assign(scene.get<GLDrawArrays>(layout->getQuad().getReference()));
    EXPECT_EQ((std::array{quad.tsy, quad.tty}), (std::array{1.5625f, -0.28125f}));

    // Without its view (and so its quad) the layout places nothing again.
    scene.store->remove(view.getReference());
    // After its view is removed, a further resize leaves the viewport with no view at all.
    resizeViewport(100, 100);
    EXPECT_EQ(childrenOf(viewport, GLDrawModelVocabulary::GLView::type)->size(), 0u);
}

// An image texture has no size until the renderer loads it: the layout must not scale by 0 and
// must scale once the loaded size reaches the store, then let go of the texture with its viewport.
TEST_F(TextureLayoutTest, WaitsForTheSizeOfATextureWhoseImageIsNotLoaded) {
    const auto setTextureSize = [&](int32_t width, int32_t height) {
        scene.change<GLTexture>(texture, [&](GLTexture &t) {
            t.width = width;
            t.height = height;
        });
    };
    // A size of 0 stands for an image texture that is not loaded yet.
    setTextureSize(0, 0);
    const MSimpleSharedPointer<MTextureLayout> layout(new MTextureLayout(texture, 0, 0, -1, -1));
    device.addUpdateListener(viewport, layout);
    // Registering on the texture as well makes a change of its size rescale the quad.
    device.addUpdateListener(texture, layout);
    resizeViewport(320, 480);
    auto quad = scene.get<GLDrawArrays>(layout->getQuad().getReference());
    // While the size is 0 the quad keeps scale 1 and move 0 instead of dividing by zero.
    EXPECT_EQ((std::array{quad.tsx, quad.tsy, quad.ttx, quad.tty}),
              (std::array{1.0f, 1.0f, 0.0f, 0.0f}));

    // For 1024 x 2048: 320 / 1024 = 0.3125 and 480 / 2048 = 0.234375, moved by (1 - 0.3125) / 2 =
    // 0.34375 and (1 - 0.234375) / 2 = 0.3828125.
    setTextureSize(1024, 2048);
    quad.assign(scene.get<GLDrawArrays>(layout->getQuad().getReference()));
    EXPECT_EQ((std::array{quad.tsx, quad.tsy, quad.ttx, quad.tty}),
              (std::array{0.3125f, 0.234375f, 0.34375f, 0.3828125f}));
    // A later image of another size (a tablet's twin) is followed as well.
    setTextureSize(2048, 2048);
    quad.assign(scene.get<GLDrawArrays>(layout->getQuad().getReference()));
    EXPECT_EQ((std::array{quad.tsx, quad.tsy}), (std::array{0.15625f, 0.234375f}));

    scene.store->remove(viewport);
    EXPECT_EQ(layout.useCount(), 1) << "still registered with the texture";
}

TEST_F(TextureLayoutTest, AMissingTextureIsAnErrorOfTheFirstPlacement) {
    // Reference(texture, 0x1234) names an object the store does not hold, so the first placement
    // cannot find the texture.
    MTextureLayout layout(Reference(texture, 0x1234), -1, 1, 64, 64);
    const auto viewportObject = scene.get<GLViewport>(viewport);
    try {
        layout.objectChanged(device, viewportObject, viewportObject);
        ADD_FAILURE() << "nothing thrown";
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.message(), MStringCRef(L"texture not in store"));
        EXPECT_EQ(error.line(), 329);
    }
    // The failed placement leaves no view behind under the viewport.
    EXPECT_EQ(childrenOf(viewport, GLDrawModelVocabulary::GLView::type)->size(), 0u);
}

TEST_F(TextureLayoutTest, TheUpdaterKeepsItsCopyCurrent) {
    GLViewport copy = scene.get<GLViewport>(viewport);
    MUpdater updater(&copy);
    // The updater lives on the stack, so it is registered without ownership and must be removed
    // before it goes out of scope.
    device.addUpdateListener(viewport,
                             MSimpleSharedPointer<MGLUpdateListener>::nonOwning(&updater));
    resizeViewport(64, 32);
    EXPECT_EQ(copy.width, 64);
    EXPECT_EQ(copy.height, 32);

    // With no target, the next change is no longer copied, and the copy keeps width 64.
    updater.setTarget(nullptr);
    resizeViewport(1, 1);
    EXPECT_EQ(copy.width, 64);
    device.removeUpdateListener(viewport,
                                MSimpleSharedPointer<MGLUpdateListener>::nonOwning(&updater));
}

} // namespace
