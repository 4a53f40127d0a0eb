// The instrument applications' scene: fonts, head-up display, instrument, background.
#include "app/instrument/InstrumentScene.h"

#include "app/instrument/BundleDocument.h"
#include "app/instrument/InstrumentViewportLayout.h"
#include "app/instrument/TessivoSensorVisualizerWidget.h"
#include "app/instrument/VisualizerSkin.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/framework/opengl/GLCanvas.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/MTextureLayout.h"
#include "vorlund/framework/opengl/MViewportLayout.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

constexpr MUniqueId id(uint64_t value) {
    return static_cast<MUniqueId>(value);
}

using Listener = OpenGLDevice::UpdateListener;

// Puts the viewport and places it with the layout made for it, which listens to `canvas` from
// then on; returns the viewport as placed (as put when `placedIn` is null). The device's table
// owns the layout.
template <class MakeLayout>
GLViewport placeViewport(OpenGLDevice &device, MetaObjectStore &store, GLViewport viewport,
                         MakeLayout makeLayout, const Reference &canvas,
                         const MetaObject *placedIn) {
    // The viewport is put in the store before its layout is made, so the layout starts from a
    // stored viewport. The Listener takes the layout into the device's table, registered on
    // `canvas`.
    store.put(viewport);
    auto *layout = makeLayout(viewport);
    const Listener owned(layout);
    device.addUpdateListener(canvas, owned);
    if (placedIn != nullptr) {
        // When a container is given, the layout is applied at once instead of waiting for the
        // container's next change.
        layout->objectChanged(device, *placedIn, *placedIn);
    }
    // Reads the viewport back so the returned copy carries the place the layout gave it.
    store.get(viewport.getReference(), viewport);
    return viewport;
}

// Every viewport made here starts at y 0; x, size and depth z come from the caller.
GLViewport newViewport(const Reference &parent, MUniqueId instance, int32_t x, int32_t width,
                       int32_t height, int32_t z) {
    GLViewport viewport(parent, instance);
    viewport.x = x;
    viewport.y = 0;
    viewport.width = width;
    viewport.height = height;
    viewport.z = z;
    return viewport;
}

} // namespace

Reference InstrumentScene::firstFont() {
    return {GLTextBuffer::vocabulary.type, id(0x887d8a2c677f6eeeull)};
}
Reference InstrumentScene::secondFont() {
    return {GLTextBuffer::vocabulary.type, id(0xea8918c7e8db2fbaull)};
}
Reference InstrumentScene::headUpViewport() {
    return {GLViewport::vocabulary.type, id(0xa2be4fdc4be33acaull)};
}
Reference InstrumentScene::backgroundTexture() {
    return VisualizerSkin::texture(0xe0a0579b0acb0dd1ull);
}

// For example, 326 yppi and 20 points give 326 × 20 / 163 = 40 pixels. At 163 yppi a point is one
// pixel.
int32_t InstrumentScene::densityPixels(float yppi, int32_t points) {
    return static_cast<int32_t>(static_cast<double>(yppi) * points / 163);
}

// The scale grows with density and shrinks with width. For example, yppi 326 and width 640: 326 ×
// 6400 × 20 / 30 / 163 / 640 ≈ 13.33. The first product is taken in float before the division in
// double.
float InstrumentScene::hintScale(float yppi, int32_t width) {
    const float scaled = yppi * 6400.0f;
    return static_cast<float>(static_cast<double>(scaled) * 20 / 30 / 163 / width);
}

void InstrumentScene::build(const MSimpleSharedPointer<MApplicationContext> &context,
                            const Reference &object, const Reference &windowRef,
                            MGLUpdateListener &application, bool showsMagneticField,
                            bool showsAcceleration) {
    const auto device = OpenGLDevice::getOpenGLDevice(*context);
    device->setDepthBufferEnabled(true);
    const MSimpleSharedPointer<MetaObjectStore> sharedStore = device->getStore();
    MetaObjectStore &store = *sharedStore;

    // Each font is read into the device's context only when the store lacks it.
    for (const auto &[font, file] :
         {std::pair{firstFont(), firstFontFile}, std::pair{secondFont(), secondFontFile}}) {
        if (!store.get(font)) {
            BundleDocument::read(*context, sharedStore, file, device->getContextReference());
        }
    }

    // Canvas and window are copies read once here; later changes to them are not seen by this
    // method.
    GLCanvas canvas;
    store.get(object, canvas);
    GLWindow window;
    store.get(windowRef, window);

    // When the store already holds the hint group, no head-up viewport is made, and `application`
    // is neither registered nor called.
    if (!store.get(VisualizerSkin::hintGroup())) {
        // The head-up strip is 320 wide and 20 points high at the window's density, with z 60. Its
        // layout listens to the canvas and is applied at once.
        GLViewport headUp = placeViewport(
            *device, store,
            newViewport(object, headUpViewport().instanceId, 0, 320, densityPixels(window.yppi, 20),
                        60),
            [&](const GLViewport &placed) {
                return new MViewportLayout(placed, 0, 0, densityPixels(window.yppi, 10), 0, 0, -1,
                                           true, false, -1.0f);
            },
            object, &canvas);
        // The head-up skin is read under the viewport as placed.
        BundleDocument::read(*context, sharedStore, headUpSkinFile, headUp.getReference());
        // The registration does not own `application`, so release must remove it before
        // `application` goes away.
        device->addUpdateListener(headUp.getReference(), Listener::nonOwning(&application));
        // One call so that `application` sees the viewport as placed, not only its later changes.
        application.objectChanged(*device, headUp, headUp);
    }

    // Upright 364 / 320, the instrument's own proportions, or wide in a turned canvas.
    const GLViewport instrument = placeViewport(
        *device, store, newViewport(object, MUniqueId(0), 200, 320, 364, 50),
        [](const GLViewport &placed) { return new InstrumentViewportLayout(placed); }, object,
        &canvas);
    // Deletes itself with its viewport.
    (new TessivoSensorVisualizerWidget(context, instrument, showsMagneticField, showsAcceleration))
        ->build();

    // The background is built only when a skin put its texture in the store.
    if (store.get(backgroundTexture())) {
        // A window with no size is not used to place the background now; the layout waits for the
        // window's next change.
        const bool sized = window.width >= 1 && window.height >= 1;
        // The background sits under the window at depth -10000, far behind the other viewports,
        // and its layout listens to the window.
        const GLViewport background = placeViewport(
            *device, store, newViewport(window.getReference(), MUniqueId(0), 0, 100, 100, -10000),
            [](const GLViewport &placed) {
                return new MViewportLayout(placed, 0, -1, -1, true, true, -1.0f);
            },
            windowRef, sized ? &window : nullptr);
        auto *texture = new MTextureLayout(backgroundTexture(), 0, 0, -1.0f, -1.0f);
        // One Listener serves two registrations, so the same texture layout hears both the
        // background viewport and the texture.
        const Listener layout(texture);
        device->addUpdateListener(background.getReference(), layout);
        // The image's size is known once the renderer has loaded it.
        device->addUpdateListener(backgroundTexture(), layout);
        // The texture is fitted now only if the background viewport was placed above.
        if (sized) {
            texture->objectChanged(*device, background, background);
        }
    }
}

void InstrumentScene::release(const MSimpleSharedPointer<MApplicationContext> &context,
                              MGLUpdateListener &application) {
    // Removes with a non-owning wrapper like the one `build` added, leaving `application` itself
    // alive.
    OpenGLDevice::getOpenGLDevice(*context)->removeUpdateListener(
        headUpViewport(), Listener::nonOwning(&application));
}

void InstrumentScene::keepHintScale(OpenGLDevice &device, const MetaObject &changed,
                                    const Reference &windowRef) {
    // Only the instance id is compared, not the type.
    if (changed.getReference().instanceId != headUpViewport().instanceId) {
        return;
    }
    const auto tree = device.getStoreStruct();
    const MetaStoreStruct::NodeHandle node =
        tree ? tree->getNode(VisualizerSkin::hintText()) : MetaStoreStruct::NodeHandle();
    if (!node) {
        return;
    }
    GLWindow window;
    device.getStore()->get(windowRef, window);
    // A changed object that is not a GLCanvas leaves the scale as it is.
    const auto *viewport = dynamic_cast<const GLCanvas *>(&changed);
    if (viewport == nullptr) {
        return;
    }
    // Holds the node's mutex while the hint text's x scale is written.
    MThreadMutexLock lock(node->mutex);
    if (auto *text = dynamic_cast<GLComponent *>(node->object.get())) {
        text->sx = hintScale(window.yppi, viewport->width);
    }
}
