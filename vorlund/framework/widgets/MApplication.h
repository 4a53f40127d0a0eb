// The base of every application: the object that owns the content of one scene window. It is
// made for an object of the OpenGL store (in the shell the GLWindow that the application view has
// just added), fills that window when started, hears of the changes of what it registered for,
// and stops and deletes itself when its object leaves the store.
//
// Ownership: made with `new`; its creator keeps at most a plain pointer and never deletes it.
// The device's listener table holds the application through a pointer without count, so the
// table can be dropped at any time without deleting it; the application deletes itself, once, in
// objectRemoved.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/opengl/MGLUpdateListener.h"

namespace vorlund {

class MetaObjectStore;

class MApplication : public opengl::MGLUpdateListener {
public:
    // Takes the process-wide OpenGL device (created through the context when there is none),
    // finds the window above `object` and registers as update listener of `object`. The store's
    // errors leave the constructor before anything is registered.
    MApplication(const MSimpleSharedPointer<MApplicationContext> &context, const Reference &object);
    MApplication(const MApplication &) = delete;
    MApplication &operator=(const MApplication &) = delete;
    // Unregisters the application (nothing when objectRemoved already did), so that a derived
    // constructor that throws leaves no registration behind that points at freed memory.
    ~MApplication() override;

    void objectChanged(opengl::OpenGLDevice &, const MetaObject &, const MetaObject &) override {}
    // For the application's own object: unregisters, stops when running and deletes itself.
    // Nothing of the application may be touched after this returns. Other objects: nothing.
    void objectRemoved(opengl::OpenGLDevice &device, const MetaObject &object) override;

    virtual void start() { _running = true; }
    virtual void stop() { _running = false; }
    virtual bool isRunning() const { return _running; }

    // The window whose scene the application builds; none when the walk ended without one.
    const Reference &getWindowReference() const { return _windowRef; }
    // The object the application lives for.
    const Reference &getObjectReference() const { return _objectRef; }

    // The first Reference on the parent chain of `reference` (itself included) whose class name
    // is "GLWindow"; none when the walk reaches an object the store does not hold. A Reference
    // the store cannot look up (such as the none parent of a top-level object) throws the
    // store's 0x40000015.
    static Reference findEnclosingOfType(MetaObjectStore &store, const Reference &reference);

protected:
    MSimpleSharedPointer<MApplicationContext> _context;
    Reference _windowRef;
    Reference _objectRef;
    bool _running = false;

private:
    // The registration's pointer: it owns nothing.
    MSimpleSharedPointer<opengl::MGLUpdateListener> asListener() {
        return MSimpleSharedPointer<opengl::MGLUpdateListener>::nonOwning(this);
    }
};

} // namespace vorlund
