// Looks the framebuffer-object extension functions up by name.
#include "platform/gl/FramebufferObjectFunctions.h"

#include <type_traits>

namespace platform {

Outcome<FramebufferObjectFunctions>
FramebufferObjectFunctions::load(void *(*lookup)(const char *name)) {
    FramebufferObjectFunctions functions;
    const char *missing = nullptr;
    // Each lookup result is stored even when it is null, but only the first name that came back
    // null is kept. If both glBindFramebufferOES and glGenRenderbuffersOES are absent, for
    // example, the failure names glBindFramebufferOES, the earlier of the two calls below.
    auto need = [&](const char *name, auto &function) {
        // Procedure addresses come back as data pointers; POSIX guarantees the round trip.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(lookup(name));
        if (function == nullptr && missing == nullptr) {
            missing = name;
        }
    };
    need("glGenFramebuffersOES", functions.glGenFramebuffersOES);
    need("glDeleteFramebuffersOES", functions.glDeleteFramebuffersOES);
    need("glBindFramebufferOES", functions.glBindFramebufferOES);
    need("glFramebufferRenderbufferOES", functions.glFramebufferRenderbufferOES);
    need("glFramebufferTexture2DOES", functions.glFramebufferTexture2DOES);
    need("glCheckFramebufferStatusOES", functions.glCheckFramebufferStatusOES);
    need("glGenRenderbuffersOES", functions.glGenRenderbuffersOES);
    need("glDeleteRenderbuffersOES", functions.glDeleteRenderbuffersOES);
    need("glBindRenderbufferOES", functions.glBindRenderbufferOES);
    need("glRenderbufferStorageOES", functions.glRenderbufferStorageOES);
    // All ten lookups run before this check, so the message names one missing entry point, not all
    // of them.
    if (missing != nullptr) {
        return Failure{std::string("the OpenGL ES library has no ") + missing};
    }
    // On success every field holds a non-null address.
    return functions;
}

} // namespace platform
