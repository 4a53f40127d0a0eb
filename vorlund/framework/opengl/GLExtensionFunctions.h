// The OpenGL ES 1.1 extension entry points the renderer uses: framebuffer objects, to draw
// generated textures (and deleting them again), and mipmap generation. The GL library exports only
// core functions, so whoever makes a context looks these up in it and hands them to the renderer
// with the context's render state. A missing entry point leaves its feature off, never a call
// through nothing.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <type_traits>

namespace vorlund::opengl {

struct GLExtensionFunctions {
    PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES = nullptr;
    PFNGLGENERATEMIPMAPOESPROC glGenerateMipmapOES = nullptr;

    // Looks every entry point up with the context's procedure-address function.
    static GLExtensionFunctions load(void *(*lookup)(const char *name)) {
        GLExtensionFunctions functions;
        auto find = [lookup](const char *name, auto &function) {
            // Procedure addresses come back as data pointers; POSIX guarantees the round trip.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(lookup(name));
        };
        find("glGenFramebuffersOES", functions.glGenFramebuffersOES);
        find("glDeleteFramebuffersOES", functions.glDeleteFramebuffersOES);
        find("glBindFramebufferOES", functions.glBindFramebufferOES);
        find("glFramebufferTexture2DOES", functions.glFramebufferTexture2DOES);
        find("glFramebufferRenderbufferOES", functions.glFramebufferRenderbufferOES);
        find("glGenRenderbuffersOES", functions.glGenRenderbuffersOES);
        find("glDeleteRenderbuffersOES", functions.glDeleteRenderbuffersOES);
        find("glBindRenderbufferOES", functions.glBindRenderbufferOES);
        find("glRenderbufferStorageOES", functions.glRenderbufferStorageOES);
        find("glGenerateMipmapOES", functions.glGenerateMipmapOES);
        return functions;
    }

    // Whether textures can be drawn into.
    bool rendersToTextures() const {
        return glGenFramebuffersOES && glBindFramebufferOES && glFramebufferTexture2DOES &&
               glFramebufferRenderbufferOES && glGenRenderbuffersOES && glBindRenderbufferOES &&
               glRenderbufferStorageOES;
    }
};

} // namespace vorlund::opengl
