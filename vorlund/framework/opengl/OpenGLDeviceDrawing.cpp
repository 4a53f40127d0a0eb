// The frame level of the fixed-function renderer: window, viewports and views (lights and
// projection), drawn with OpenGL ES 1.1 into the bound framebuffer.
//
// Sections:
//   [GL state]   enable bits changed only on difference, colours, rectangles
//   [Probe]      what the GL implementation offers, read once
//   [Window]     drawWindow
//   [Viewport]   drawViewport
//   [View]       drawGLView with lights, projection and components
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/ByteOrder.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLLight.h"
#include "vorlund/framework/opengl/GLLighting.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <GLES/gl.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

constexpr int maximumLights = 8;

// [GL state] ---------------------------------------------------------------------------------

// The low 32 bits of a colour, 0xRRGGBBAA, each channel multiplied by the single-precision
// value nearest to 1/255.
void clearColor(int64_t color) {
    constexpr float perLevel = 1.0f / 255.0f;
    auto channel = [color](int shift) {
        return static_cast<float>((color >> shift) & 0xff) * perLevel;
    };
    glClearColor(channel(24), channel(16), channel(8), channel(0));
}

bool isExactly(const MetaObject &object, const Reference &type) {
    return object.getReference().sameType(type);
}

// Whether a light array holds exactly four samples that are floats. A light array is a file's
// content: anything else is read as zeros, and nothing past its end.
bool isLightVector(const MBytesCRef &bytes, int32_t sampleSize) {
    return sampleSize == sizeof(GLfloat) && bytes->size() == 4 * sizeof(GLfloat);
}

std::array<GLfloat, 4> lightVector(const MBytesCRef &bytes, int32_t sampleSize) {
    std::array<GLfloat, 4> vector{};
    if (isLightVector(bytes, sampleSize)) {
        std::memcpy(vector.data(), bytes->data(), sizeof(vector));
    }
    return vector;
}

} // namespace

// [Probe] ------------------------------------------------------------------------------------

bool OpenGLDevice::versionGeneratesMipmaps(const char *version) {
    int major = 0, minor = 0;
    char profile[3] = {};
    if (!version || std::sscanf(version, "OpenGL ES-%2[CML] %d.%d", profile, &major, &minor) != 3) {
        return false;
    }
    return major > 1 || (major == 1 && minor >= 1);
}

void OpenGLDevice::probeCapabilities() {
    _capabilities.capabilitiesProbed = true;
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    auto contains = [extensions](const char *name) {
        return extensions && std::strstr(extensions, name) != nullptr;
    };
    _capabilities.npotTexturesSupported =
        contains("ARB_texture_rectangle") || contains("ARB_texture_non_power_of_two");
    _capabilities.limitedNpotTexturesSupported =
        !_capabilities.npotTexturesSupported && contains("GL_APPLE_texture_2D_limited_npot");
    _capabilities.mipmapGenerationSupported =
        versionGeneratesMipmaps(reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    _capabilities.straightAlpha = false;
    GLint maximumTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumTextureSize);
    _capabilities.maximumTextureSize = maximumTextureSize;
}

// [Window] -----------------------------------------------------------------------------------

void OpenGLDevice::drawWindow(const MSimpleSharedPointer<MApplicationContext> &context,
                              OpenGLDeviceContextMetaData &metaData, const MetaObject &windowObject,
                              const MetaStoreStruct::NodeHandle &windowNode, int32_t x0,
                              int32_t y0) {
    const auto *window = dynamic_cast<const GLWindow *>(&windowObject);
    if (!_store || !window || window->width == 0 || window->height == 0 || !windowNode) {
        return;
    }
    if (!_capabilities.capabilitiesProbed) {
        probeCapabilities();
    }
    // The controllers step to the frame's time before it is drawn, so that the frame shows its
    // own moment: stepped after drawing, every frame would show the state of the frame before,
    // and the first frame after a gap (a headless frame, a fade begun at start) a stale one.
    stepAnimations(windowObject, MClock::nowDateTime());
    const auto width = static_cast<float>(window->width);
    const auto height = static_cast<float>(window->height);
    // The window's viewports are placed in (x0, y0, width, height); without an offset that is
    // the window itself.
    GLViewport parent;
    parent.x = x0;
    parent.y = y0;
    parent.width = window->width;
    parent.height = window->height;
    const bool offset = x0 != 0 || y0 != 0;

    const int32_t passes = isStereoEnabled() ? 2 : 1;
    for (int32_t pass = 0; pass < passes; ++pass) {
        metaData._glCurrentViewportPos = {static_cast<float>(x0), static_cast<float>(y0)};
        metaData._glCurrentViewportSize = {width, height};
        setViewportAndScissor(metaData, static_cast<float>(x0), static_cast<float>(y0), width,
                              height);
        setEnableState(metaData, OpenGLDeviceContextMetaData::scissorTestBit, false);
        glMatrixMode(GL_MODELVIEW);
        clearColor(window->backgroundColor);
        const GLbitfield depth = window->depthBufferEnabled ? GL_DEPTH_BUFFER_BIT : 0;
        if (pass == 0) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | depth);
            if (passes == 2) {
                glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
            }
        } else {
            if (depth) {
                glClear(depth);
            }
            glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        }

        MThreadMutexLock lock(windowNode->mutex);
        const MetaStoreStructNode::Children children = windowNode->children;
        for (const MetaStoreStruct::NodeHandle &child : *children) {
            const MSimpleSharedPointer<MetaObject> object = child->object;
            const auto *viewport = dynamic_cast<const GLViewport *>(object.get());
            if (viewport && isExactly(*object, gl::GLViewport::type)) {
                drawViewport(context, metaData, *window, offset ? &parent : nullptr, *viewport,
                             child, pass);
            }
        }
    }
}

// [Viewport] ---------------------------------------------------------------------------------

void OpenGLDevice::drawViewport(const MSimpleSharedPointer<MApplicationContext> &context,
                                OpenGLDeviceContextMetaData &metaData, const GLWindow &window,
                                const GLViewport *parent, const GLViewport &viewport,
                                const MetaStoreStruct::NodeHandle &viewportNode, int32_t pass) {
    // Other threads write viewports in place under this lock; it is held for the whole
    // viewport, as drawGLView takes it again.
    MThreadMutexLock lock(viewportNode->mutex);
    // The blend function of premultiplied colours, as components ask for it with selector 0:
    // the cache follows, so that a component that wants the other one sets it again.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    metaData._glCurrentBlendFunc = 0;
    metaData._glCurrentBlending = true;

    // A size below 1 is relative to the parent: 0 fills it, -10 leaves 10 pixels.
    const int32_t parentX = parent ? parent->x : 0;
    const int32_t parentY = parent ? parent->y : 0;
    const int32_t parentWidth = parent ? parent->width : window.width;
    const int32_t parentHeight = parent ? parent->height : window.height;
    GLViewport resolved;
    resolved.x = viewport.x + parentX;
    resolved.y = viewport.y + parentY;
    resolved.width = viewport.width >= 1 ? viewport.width : parentWidth + viewport.width;
    resolved.height = viewport.height >= 1 ? viewport.height : parentHeight + viewport.height;

    // GL counts rows from the bottom of the window.
    const auto glX = static_cast<float>(resolved.x);
    const auto glY = static_cast<float>(window.height - resolved.y - resolved.height);
    metaData._glCurrentViewportPos = {glX, glY};
    metaData._glCurrentViewportSize = {static_cast<float>(resolved.width),
                                       static_cast<float>(resolved.height)};
    applyCurrentViewport(metaData);

    if (viewport.useDepthBuffer) {
        glEnable(GL_DEPTH_TEST);
        if (viewport.resetDepthBuffer) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // A viewport with a transparent background keeps what is behind it.
    if ((viewport.backgroundColor & 0xff) != 0) {
        clearColor(viewport.backgroundColor);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    drawGLView(context, metaData, window, resolved, viewportNode, pass);
}

// [View] -------------------------------------------------------------------------------------

void OpenGLDevice::drawComponents(const MSimpleSharedPointer<MApplicationContext> &context,
                                  OpenGLDeviceContextMetaData &metaData,
                                  const MetaStoreStruct::NodeHandle &viewNode) {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    MThreadMutexLock lock(viewNode->mutex);
    const MetaStoreStructNode::Children children = viewNode->children;
    try {
        for (const MetaStoreStruct::NodeHandle &child : *children) {
            glPushMatrix();
            drawComponent(context, metaData, child, 1.0f, 0);
            glPopMatrix();
        }
    } catch (...) {
        // A component that cannot be drawn ends its view's drawing; the matrices pushed for it
        // come off again and the next view is drawn.
        GLint now = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &now);
        for (; now > depth; --now) {
            glPopMatrix();
        }
    }
}

void OpenGLDevice::setUpLights(OpenGLDeviceContextMetaData &metaData, const Reference &lighting) {
    setEnableState(metaData, OpenGLDeviceContextMetaData::lightingBit, true);
    const MetaStoreStruct::NodeHandle lightingNode =
        _storeStruct ? _storeStruct->getNode(lighting) : MetaStoreStruct::NodeHandle();
    if (!lightingNode) {
        return; // the lights keep their last settings
    }
    int lights = 0;
    bool specular = false;
    const MetaStoreStructNode::Children children = lightingNode->children;
    for (const MetaStoreStruct::NodeHandle &child : *children) {
        if (lights == maximumLights) {
            break;
        }
        MThreadMutexLock lock(child->mutex);
        auto *light = dynamic_cast<GLLight *>(child->object.get());
        if (!light) {
            continue;
        }
        // Swapped once, into new payloads: the old ones may be shared with copies elsewhere.
        if (light->littleEndian != _capabilities.hostLittleEndian) {
            for (MBytesCRef *array :
                 {&light->ambient, &light->diffuse, &light->specular, &light->position}) {
                *array = swappedSamples(*array, light->sampleSize);
            }
            light->littleEndian = _capabilities.hostLittleEndian;
        }
        const GLenum number = GL_LIGHT0 + lights;
        glEnable(number);
        const auto specularVector = lightVector(light->specular, light->sampleSize);
        glLightfv(number, GL_AMBIENT, lightVector(light->ambient, light->sampleSize).data());
        glLightfv(number, GL_DIFFUSE, lightVector(light->diffuse, light->sampleSize).data());
        glLightfv(number, GL_SPECULAR, specularVector.data());
        glLightfv(number, GL_POSITION, lightVector(light->position, light->sampleSize).data());
        specular = specular || isLightVector(light->specular, light->sampleSize);
        ++lights;
    }
    for (int unused = lights; unused < maximumLights; ++unused) {
        glDisable(GL_LIGHT0 + unused);
    }
    if (specular) {
        const auto *lightingObject = dynamic_cast<const GLLighting *>(lightingNode->object.get());
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                    lightingObject ? static_cast<GLfloat>(lightingObject->shininess) : 0.0f);
        const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        // The next colour sets the highlights' share of its alpha again.
        metaData._glCurrentColorState = OpenGLDeviceContextMetaData::unknownColorState;
    }
    glEnable(GL_COLOR_MATERIAL);
}

void OpenGLDevice::drawGLView(const MSimpleSharedPointer<MApplicationContext> &context,
                              OpenGLDeviceContextMetaData &metaData, const GLWindow &window,
                              const GLViewport &viewport,
                              const MetaStoreStruct::NodeHandle &viewportNode, int32_t pass) {
    MThreadMutexLock lock(viewportNode->mutex);
    const MetaStoreStructNode::Children children = viewportNode->children;
    for (const MetaStoreStruct::NodeHandle &child : *children) {
        MThreadMutexLock viewLock(child->mutex);
        const MSimpleSharedPointer<MetaObject> object = child->object;
        const auto *view = dynamic_cast<const GLView *>(object.get());
        if (!view || !isExactly(*object, gl::GLView::type)) {
            continue;
        }
        if (view->lighting.isObject()) {
            setUpLights(metaData, view->lighting);
        } else {
            setEnableState(metaData, OpenGLDeviceContextMetaData::lightingBit, false);
        }

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const bool stereo = isStereoEnabled();
        const float eye = !stereo ? 0.0f : view->viewpoint / (pass == 0 ? -20.0f : 20.0f);
        if (view->viewpoint > 0.0f) {
            glFrustumf(view->left - eye, view->right - eye, view->bottom, view->top,
                       view->viewpoint + view->zNear, view->viewpoint + view->zFar);
            const auto scale = static_cast<GLfloat>(
                1.0 / (static_cast<double>(view->zNear / view->viewpoint) + 1.0));
            glScalef(scale, scale, 1.0f);
        } else {
            glOrthof(view->left, view->right, view->bottom, view->top, view->zNear, view->zFar);
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (view->viewpoint > 0.0f) {
            glTranslatef(-eye, 0.0f, -view->viewpoint);
        }
        drawComponents(context, metaData, child);
    }
    for (const MetaStoreStruct::NodeHandle &child : *children) {
        const MSimpleSharedPointer<MetaObject> object = child->object;
        const auto *nested = dynamic_cast<const GLViewport *>(object.get());
        if (nested && isExactly(*object, gl::GLViewport::type)) {
            drawViewport(context, metaData, window, &viewport, *nested, child, pass);
        }
    }
}

} // namespace vorlund::opengl
