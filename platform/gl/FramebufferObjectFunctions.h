// The OES_framebuffer_object entry points. The OpenGL ES 1 library exports only the core
// functions, so extension functions are looked up at run time once a context exists.
// Included only by platform sources: it brings in the OpenGL ES headers.
#pragma once

#include "platform/Outcome.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace platform {

struct FramebufferObjectFunctions {
    PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES = nullptr;

    // lookup is the context's procedure-address function (eglGetProcAddress or SDL's wrapper).
    // Fails naming the first entry point that is missing.
    static Outcome<FramebufferObjectFunctions> load(void *(*lookup)(const char *name));
};

} // namespace platform
