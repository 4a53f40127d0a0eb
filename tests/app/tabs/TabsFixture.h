// What the tab tests share: the tab environment set for a test's scope, an application that
// records its life, and a store listener that follows the scene windows of the OpenGL store.
#pragma once

#include "app/tabs/ApplicationTabEnvironment.h"
#include "tests/support/ScopedOpenGLDevice.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewRegistry.h"
#include "vorlund/framework/widgets/MApplication.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/StoreListener.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tabstest {

// Sets the environment's fields for the scope and puts the former ones back.
class ScopedTabEnvironment {
public:
    explicit ScopedTabEnvironment(const ApplicationTabEnvironment &environment)
        : _saved(ApplicationTabEnvironment::current()) {
        ApplicationTabEnvironment::current() = environment;
    }
    ~ScopedTabEnvironment() { ApplicationTabEnvironment::current() = _saved; }
    ScopedTabEnvironment(const ScopedTabEnvironment &) = delete;
    ScopedTabEnvironment &operator=(const ScopedTabEnvironment &) = delete;

private:
    ApplicationTabEnvironment _saved;
};

// An application that writes "start" and "stop" into a shared log.
class RecordingApplication : public vorlund::MApplication {
public:
    RecordingApplication(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                         const vorlund::Reference &window, std::vector<std::string> &log)
        : MApplication(context, window), _log(log) {}
    void start() override {
        _log.push_back("start");
        MApplication::start();
    }
    void stop() override {
        _log.push_back("stop");
        MApplication::stop();
    }

private:
    std::vector<std::string> &_log;
};

// Follows the GLWindow objects the store adds and removes, with the host-view handles of the
// transactions that added them.
class WindowRecorder : public vorlund::StoreListener {
public:
    void objectsAdded(const vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> &,
                      const vorlund::MetaObjectList &objects,
                      const vorlund::MSimpleSharedPointer<vorlund::Context> &context) override {
        for (const auto &object : *objects) {
            if (isWindow(*object)) {
                ++added;
                // The transaction goes after the commit: keep what it said.
                addedHandles.push_back(
                    context ? context->getAttribute(
                                  vorlund::opengl::OpenGLHostViewRegistry::parentViewAttribute)
                            : vorlund::MValue());
                live = std::max(live, ++open);
            }
        }
    }
    void objectsChanged(const vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> &,
                        const vorlund::MetaObjectList &, const vorlund::MetaObjectList &,
                        const vorlund::MSimpleSharedPointer<vorlund::Context> &) override {}
    void objectsRemoved(const vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> &,
                        const vorlund::MetaObjectList &objects,
                        const vorlund::MSimpleSharedPointer<vorlund::Context> &) override {
        for (const auto &object : *objects) {
            if (isWindow(*object)) {
                ++removed;
                --open;
            }
        }
    }

    int added = 0;
    int removed = 0;
    int open = 0;
    // The most windows that were in the store at once.
    int live = 0;
    // The host-view attribute of each adding transaction.
    std::vector<vorlund::MValue> addedHandles;

private:
    static bool isWindow(const vorlund::MetaObject &object) {
        return object.getReference().type == vorlund::opengl::GLWindow::vocabulary.className;
    }
};

// The scene windows in the store.
inline int32_t windowsIn(vorlund::MetaObjectStore &store) {
    return store.count(vorlund::Reference(), vorlund::opengl::GLWindow::vocabulary.type, false,
                       vorlund::MCriterionTrue());
}

} // namespace tabstest
