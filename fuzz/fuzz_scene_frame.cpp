// Reads arbitrary bytes as a MetaStore document into a new drawing store and draws one frame of
// every window it holds, headless: whatever a skin or font file holds (array lengths, glyph
// tables, texture sizes and bytes, References to objects of any class, proxy and generated-
// texture cycles) must draw or be left out, never read past an array, crash or hang. The GL
// context and its render target are made once; the GL objects an input made are deleted after
// it, so that inputs do not pile textures up.
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLGenTexture.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/opengl/SceneDocument.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/GLDrawModelVocabulary.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/xml/XMLStreamException.h"

#include "platform/gl/FramebufferObjectFunctions.h"
#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/HeadlessGLContext.h"

#include "tests/support/RecordingApplicationContext.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vorlund;

namespace {

class FuzzOpenGLDevice : public opengl::OpenGLDevice {
public:
    using OpenGLDevice::OpenGLDevice;
    void refreshGenTexture(const Reference &) override {}
};

// The GL context and a small render target, for the whole run.
struct Target {
    Target() {
        auto opened =
            platform::HeadlessGLContext::open(platform::HeadlessGLContext::VideoDriver::offscreen);
        if (!opened) {
            std::fprintf(stderr, "no OpenGL ES context: %s\n", opened.error().c_str());
            std::abort();
        }
        context = std::move(opened).value();
        auto made = platform::FramebufferTarget::create(*context, 64, 48);
        if (!made) {
            std::fprintf(stderr, "no render target: %s\n", made.error().c_str());
            std::abort();
        }
        framebuffer = std::move(made).value();
    }
    std::unique_ptr<platform::HeadlessGLContext> context;
    std::unique_ptr<platform::FramebufferTarget> framebuffer;
};

// Deletes the textures, framebuffers and depth renderbuffers the renderer made for one render
// state (it never deletes them itself: they live as long as the context).
void deleteGLObjects(const opengl::OpenGLDeviceContextMetaData &metaData,
                     const platform::FramebufferObjectFunctions &functions) {
    static const auto attachmentOf =
        reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVOESPROC>(
            platform::HeadlessGLContext::procAddress("glGetFramebufferAttachmentParameterivOES"));
    for (const auto &entry : metaData.genTextureRef2Framebuffer) {
        functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, entry.value);
        GLint depth = 0;
        if (attachmentOf) {
            attachmentOf(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                         GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES, &depth);
        }
        const auto renderbuffer = static_cast<GLuint>(depth);
        functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        functions.glDeleteFramebuffersOES(1, &entry.value);
        if (renderbuffer != 0) {
            functions.glDeleteRenderbuffersOES(1, &renderbuffer);
        }
    }
    for (const auto &entry : metaData.textureRef2Id) {
        glDeleteTextures(1, &entry.value);
    }
}

// Generated textures are drawn at the size the document asks for, up to the largest GL takes;
// inputs that ask for more than a few megabytes per texture would only measure memory.
bool asksForHugeTextures(MetaObjectStore &store) {
    const MetaObjectList textures =
        store.query(Reference(), GLDrawModelVocabulary::GLGenTexture::type, false,
                    constants::matchAllCriterion, 0, -1, MStringCRef());
    for (const auto &object : *textures) {
        const auto *texture = dynamic_cast<const opengl::GLGenTexture *>(object.get());
        if (texture && int64_t{texture->width} * int64_t{texture->height} > 1024 * 1024) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Target target;
    const MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildGLDrawModel(store);
    opengl::GLContext glContext(Reference(), 0);
    store->put(glContext);

    // The document's top-level objects go under the store's GLContext.
    MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(
                                    MBytesCRef(reinterpret_cast<const char *>(data), size), 61),
                                1024);
    const auto transaction = store->createTransaction();
    try {
        opengl::SceneDocument::read(&stream, glContext.getReference(), store, transaction);
        transaction->commit();
    } catch (const XMLStreamException &) {
        return 0;
    } catch (const MetaStoreException &) {
        return 0;
    }

    if (asksForHugeTextures(*store)) {
        return 0;
    }
    const MSimpleSharedPointer<MApplicationContext> context(
        new testsupport::RecordingApplicationContext);
    FuzzOpenGLDevice device(context);
    device.setStore(store);
    try {
        device.enableDriver();
    } catch (const MetaStoreException &) {
        return 0;
    }
    opengl::OpenGLDeviceContextMetaData metaData;
    metaData.glExtensions =
        opengl::GLExtensionFunctions::load(platform::HeadlessGLContext::procAddress);
    metaData.viewFramebuffer = target.framebuffer->framebuffer();
    opengl::resetCachedState();
    target.framebuffer->bind();
    const MetaObjectList windows =
        store->query(Reference(), GLDrawModelVocabulary::GLWindow::type, false,
                     constants::matchAllCriterion, 0, -1, MStringCRef());
    for (const auto &window : *windows) {
        const MetaStoreStruct::NodeHandle node =
            device.getStoreStruct()->getNode(window->getReference());
        if (!node) {
            continue;
        }
        MThreadMutexLock lock(node->mutex);
        try {
            device.drawWindow(context, metaData, *node->object, node, 0, 0);
        } catch (const MetaStoreException &) {
            // Raised outside a view's components (light set-up, a store put while drawing):
            // the frame ends, as it does for the view that hosts the window.
        }
    }
    glFinish();
    deleteGLObjects(metaData, target.context->framebufferFunctions());
    device.disableDriver();
    return 0;
}
