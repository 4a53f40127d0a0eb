// The application base on the platform's OpenGL device: the window search, the end of an
// application when its object leaves the store (stopped once when running, deleted once), and
// the device it creates when none exists yet.
#include "vorlund/framework/widgets/MApplication.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include "tests/support/RecordingWidgets.h"
#include "tests/support/ScopedOpenGLDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace vorlund;
using namespace vorlund::opengl;
using testsupport::LifeLog;
using testsupport::RecordingApplication;

namespace {

class MApplicationTest : public ::testing::Test {
protected:
    // Ends an application whose object is not in the store the way the device would.
    static void removeFor(OpenGLDevice &device, MApplication *application) {
        application->objectRemoved(
            device, GLWindow(Reference(), application->getObjectReference().instanceId));
    }

    testsupport::ScopedOpenGLDevice scene;
    MSimpleSharedPointer<MApplicationContext> context{new IPhoneApplicationContext};
    LifeLog log;
};

// What the application is made for, and whether it finds the window set by `object` or fails
// with the store's 0x40000015.
struct WindowSearchCase {
    const char *name;
    std::function<Reference(testsupport::ScopedOpenGLDevice &, Reference &window)> object;
    bool findsWindow;
    bool throwsUnusableReference;
};

TEST_F(MApplicationTest, FindsTheWindowAboveItsObject) {
    const WindowSearchCase cases[] = {
        // Not in the store: found without asking the store, which would have answered "none".
        {"a window's own Reference",
         [](auto &, Reference &window) {
             window = Reference(GLWindow::vocabulary.type, 0x5eed);
             return window;
         },
         true, false},
        {"a viewport two levels below a window",
         [](auto &s, Reference &window) {
             window = s.template add<GLWindow>(s.contextReference()).getReference();
             const Reference outer = s.template add<GLViewport>(window).getReference();
             return s.template add<GLViewport>(outer).getReference();
         },
         true, false},
        {"a Reference the store does not hold",
         [](auto &, Reference &window) {
             window = Reference();
             return Reference(GLViewport::vocabulary.type, 0x5eed);
         },
         false, false},
        // The walk passes the GLContext and asks the store for the none Reference above it.
        {"a top-level object that is not a window",
         [](auto &s, Reference &) { return s.contextReference(); }, false, true},
    };
    for (const WindowSearchCase &c : cases) {
        SCOPED_TRACE(c.name);
        Reference window;
        const Reference object = c.object(scene, window);
        if (c.throwsUnusableReference) {
            try {
                new RecordingApplication(context, object, log);
                ADD_FAILURE() << "no exception";
            } catch (const MetaStoreException &error) {
                EXPECT_EQ(error.code(), MetaStoreException::objectReferenceRequired);
            }
            continue;
        }
        auto *application = new RecordingApplication(context, object, log);
        EXPECT_EQ(application->getWindowReference(), window);
        EXPECT_EQ(application->getWindowReference().isNone(), !c.findsWindow);
        EXPECT_EQ(application->getObjectReference(), object);
        EXPECT_FALSE(application->isRunning());
        removeFor(scene.device(), application);
    }
    // Nothing but the deletions of the three that were made.
    EXPECT_EQ(log, LifeLog(3, "app deleted"));
}

// The window's removal ends the application: stopped once when it was started, deleted once
// either way, never stopped when it never ran.
TEST_F(MApplicationTest, TheWindowsRemovalStopsARunningApplicationAndDeletesIt) {
    const struct {
        bool started;
        LifeLog expected;
    } cases[] = {
        {false, {"app deleted"}},
        {true, {"app start", "app stop", "app deleted"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.started ? "started" : "never started");
        log.clear();
        const Reference window = scene.add<GLWindow>(scene.contextReference()).getReference();
        auto *application = new RecordingApplication(context, window, log);
        if (c.started) {
            application->start();
        }
        scene.store().remove(window);
        EXPECT_EQ(log, c.expected);
    }
}

// Another object the application listens to leaves the store: the application goes on.
TEST_F(MApplicationTest, RemovingAnotherObjectItListensToChangesNothing) {
    const Reference window = scene.add<GLWindow>(scene.contextReference()).getReference();
    const Reference viewport = scene.add<GLViewport>(window).getReference();
    auto *application = new RecordingApplication(context, window, log);
    application->start();
    scene.device().addUpdateListener(
        viewport, MSimpleSharedPointer<MGLUpdateListener>::nonOwning(application));

    scene.store().remove(viewport);
    EXPECT_TRUE(application->isRunning());
    EXPECT_EQ(log, LifeLog{"app start"});

    scene.store().remove(window);
    EXPECT_EQ(log, (LifeLog{"app start", "app stop", "app deleted"}));
}

// A derived constructor that fails leaves no registration behind: the window's later removal
// would otherwise call into freed memory.
TEST_F(MApplicationTest, AFailedDerivedConstructionLeavesNothingRegistered) {
    struct FailingApplication : MApplication {
        FailingApplication(const MSimpleSharedPointer<MApplicationContext> &context,
                           const Reference &window)
            : MApplication(context, window) {
            throw std::runtime_error("no skin");
        }
    };
    const Reference window = scene.add<GLWindow>(scene.contextReference()).getReference();
    EXPECT_THROW(new FailingApplication(context, window), std::runtime_error);
    new RecordingApplication(context, window, log);
    scene.store().remove(window);
    EXPECT_EQ(log, LifeLog{"app deleted"});
}

// The first application of a process creates the OpenGL device through its context.
TEST(MApplicationDeviceTest, TheConstructorCreatesTheOpenGLDeviceWhenThereIsNone) {
    testsupport::ScopedOpenGLDevice holder(testsupport::ScopedOpenGLDevice::Start::empty);
    ASSERT_FALSE(OpenGLDevice::openGLDeviceHolder());
    LifeLog log;
    const Reference window(GLWindow::vocabulary.type, 0x5eed);
    auto *application = new RecordingApplication(
        MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext), window, log);
    ASSERT_TRUE(OpenGLDevice::openGLDeviceHolder());
    EXPECT_EQ(
        holder.store().count(Reference(), GLContext::vocabulary.type, false, MCriterionTrue()), 1);
    application->objectRemoved(holder.device(), GLWindow(Reference(), window.instanceId));
    EXPECT_EQ(log, LifeLog{"app deleted"});
}

} // namespace
