// Frames of a scene window drawn headless, as the window's view draws them: one OpenGL ES 1.1
// context on SDL's offscreen driver for a whole test suite, and per test a framebuffer of the
// window's size, read back as a picture after each frame.
#pragma once

#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/HeadlessGLContext.h"
#include "platform/image/RgbaImage.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/opengl/OpenGLDeviceContextMetaData.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace testsupport {

class HeadlessWindowFrames {
public:
    // From SetUpTestSuite and TearDownTestSuite.
    static void openContext() {
        auto opened =
            platform::HeadlessGLContext::open(platform::HeadlessGLContext::VideoDriver::offscreen);
        ASSERT_TRUE(opened) << opened.error();
        context() = std::move(opened).value().release();
    }
    static void closeContext() {
        delete context();
        context() = nullptr;
    }

    // From SetUp (under ASSERT_NO_FATAL_FAILURE): the context made current, a framebuffer, and
    // a render state with the context's extension functions. The context is the suite's, the
    // render state each test's own: GL starts as a new render state expects it.
    void prepare(int width, int height) {
        ASSERT_NE(context(), nullptr) << "no OpenGL ES context";
        ASSERT_TRUE(context()->makeCurrent());
        auto target = platform::FramebufferTarget::create(*context(), width, height);
        ASSERT_TRUE(target) << target.error();
        _framebuffer = std::move(target).value();
        vorlund::opengl::resetCachedState();
        _metaData.glExtensions =
            vorlund::opengl::GLExtensionFunctions::load(platform::HeadlessGLContext::procAddress);
        _metaData.viewFramebuffer = _framebuffer->framebuffer();
    }

    // One frame of the window under its node's lock, drawn with the given application context
    // (the device's when empty); the device steps the window's controllers to the framework
    // clock's now before drawing it.
    platform::RgbaImage draw(vorlund::opengl::OpenGLDevice &device,
                             const vorlund::Reference &window,
                             const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext>
                                 &applicationContext = {}) {
        _framebuffer->bind();
        const auto node = device.getStoreStruct()->getNode(window);
        vorlund::MThreadMutexLock lock(node->mutex);
        device.drawWindow(applicationContext ? applicationContext : device.getContext(), _metaData,
                          *node->object, node, 0, 0);
        auto pixels = _framebuffer->readPixels();
        EXPECT_TRUE(pixels) << pixels.error();
        return pixels ? std::move(pixels).value() : platform::RgbaImage();
    }

    // The render state the frames are drawn with: its texture tables and caches.
    vorlund::opengl::OpenGLDeviceContextMetaData &metaData() { return _metaData; }

private:
    static platform::HeadlessGLContext *&context() {
        static platform::HeadlessGLContext *shared = nullptr;
        return shared;
    }

    // What the renderer learns about the context, kept across frames.
    vorlund::opengl::OpenGLDeviceContextMetaData _metaData;
    std::unique_ptr<platform::FramebufferTarget> _framebuffer;
};

} // namespace testsupport
