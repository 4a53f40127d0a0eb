// The live host views, each under a handle. A tab adds its window to the OpenGL store with the
// handle of its host view under parentViewAttribute in the transaction's attribute set; the
// OpenGL device looks the handle up here. A handle is a random number that is never reused and
// only ever looked up, so a stale or made-up value finds no view instead of reaching memory.
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostView.h"

#include <map>
#include <memory>

namespace vorlund {
class AttributeSet;
}

namespace vorlund::opengl {

class OpenGLHostViewRegistry {
public:
    // The transaction attribute (a Long) that carries the host view's handle.
    static const MIdentifierCRef parentViewAttribute;

    // The host view's registration: the handle while it lives, none after.
    class Registration {
    public:
        Registration() = default;
        explicit Registration(const std::shared_ptr<OpenGLHostView> &view);
        ~Registration();
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;

        MUniqueId handle() const { return _handle; }
        // Puts the handle under parentViewAttribute.
        void putInto(AttributeSet &attributes) const;

    private:
        MUniqueId _handle = 0;
    };

    // The host view under the handle while it is registered and alive; null otherwise.
    static std::shared_ptr<OpenGLHostView> find(MUniqueId handle);

private:
    static MUniqueId add(const std::shared_ptr<OpenGLHostView> &view);
    static void remove(MUniqueId handle);

    struct Table {
        MThreadMutex mutex;
        std::map<MUniqueId, std::weak_ptr<OpenGLHostView>> views;
    };
    static Table &table();
};

} // namespace vorlund::opengl
