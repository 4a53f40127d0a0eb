// The host-view table behind the handles that travel in "_GLPARENTVIEW_REF".
#include "vorlund/framework/opengl/iphone/OpenGLHostViewRegistry.h"

#include "vorlund/MUniqueIdGenerator.h"
#include "vorlund/MValue.h"
#include "vorlund/metaobject/AttributeSet.h"

#include <utility>

namespace vorlund::opengl {

const MIdentifierCRef OpenGLHostViewRegistry::parentViewAttribute("_GLPARENTVIEW_REF");

OpenGLHostViewRegistry::Table &OpenGLHostViewRegistry::table() {
    // A function-local static: built on first use, with initialisation the language makes
    // thread-safe.
    static Table instance;
    return instance;
}

MUniqueId OpenGLHostViewRegistry::add(const std::shared_ptr<OpenGLHostView> &view) {
    Table &views = table();
    MThreadMutexLock lock(views.mutex);
    MUniqueId handle;
    // Draws again until the handle is not in the table, so a live registration's handle is never
    // overwritten.
    do {
        handle = MUniqueIdGenerator::next();
    } while (views.views.count(handle) != 0);
    // find turns entries back with lock, so the table does not keep a host alive.
    views.views[handle] = view;
    return handle;
}

void OpenGLHostViewRegistry::remove(MUniqueId handle) {
    Table &views = table();
    MThreadMutexLock lock(views.mutex);
    views.views.erase(handle);
}

std::shared_ptr<OpenGLHostView> OpenGLHostViewRegistry::find(MUniqueId handle) {
    Table &views = table();
    MThreadMutexLock lock(views.mutex);
    const auto entry = views.views.find(handle);
    // An unknown handle, or one whose host has gone, gives null.
    return entry == views.views.end() ? nullptr : entry->second.lock();
}

OpenGLHostViewRegistry::Registration::Registration(const std::shared_ptr<OpenGLHostView> &view)
    : _handle(view ? add(view) : 0) {}

OpenGLHostViewRegistry::Registration::~Registration() {
    if (_handle != 0) {
        remove(_handle);
    }
}

OpenGLHostViewRegistry::Registration::Registration(Registration &&other) noexcept
    : _handle(std::exchange(other._handle, 0)) {}

OpenGLHostViewRegistry::Registration &
OpenGLHostViewRegistry::Registration::operator=(Registration &&other) noexcept {
    // Self-assignment changes nothing; otherwise the old handle is removed before the new one is
    // taken.
    if (this != &other) {
        if (_handle != 0) {
            remove(_handle);
        }
        _handle = std::exchange(other._handle, 0);
    }
    return *this;
}

void OpenGLHostViewRegistry::Registration::putInto(AttributeSet &attributes) const {
    // The handle travels as a 64-bit MValue under "_GLPARENTVIEW_REF", the attribute the device
    // reads when a window is added.
    attributes.setAttribute(parentViewAttribute, MValue(static_cast<int64_t>(_handle)));
}

} // namespace vorlund::opengl
