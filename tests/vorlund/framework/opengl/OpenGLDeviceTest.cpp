// The OpenGL device over a real drawing store and its tree mirror: enabling (and retrying after a
// failure), the GLContext lookup, update listeners on changes and removals (order, copies,
// dropped errors, lists dropped after removal), animation controllers dropped with their window,
// and the touch dispatch to multi-touch and viewport input listeners.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/GLColorAnimationController.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"

#include "tests/support/SceneDevice.h"
#include "tests/support/ScopedFrozenClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

// Writes each call as "<name> changed <id>" or "<name> removed <id>" into a shared log, and runs
// an optional action inside the call.
class LoggingListener : public MGLUpdateListener {
public:
    // The log is held by reference, so it has to outlive the listener; the destructor writes into
    // it as well.
    LoggingListener(std::string name, std::vector<std::string> &log,
                    std::function<void(OpenGLDevice &, const MetaObject &)> action = {})
        : _name(std::move(name)), _log(log), _action(std::move(action)) {}
    // The "deleted" entry shows the moment the last count on this listener goes, which the removal
    // tests use to see when the device lets go of a registration.
    ~LoggingListener() override { _log.push_back(_name + " deleted"); }

    void objectChanged(OpenGLDevice &device, const MetaObject &newObject,
                       const MetaObject &oldObject) override {
        // Both snapshots handed to one change must belong to the same object; a mismatch fails the
        // running test but lets the call go on.
        EXPECT_EQ(newObject.getReference(), oldObject.getReference());
        _log.push_back(_name + " changed " + std::to_string(newObject.getInstanceId()));
        // The action runs after the entry is logged, so a throwing action still leaves its
        // "changed" line, which the throwing-listener test counts on.
        if (_action) {
            _action(device, newObject);
        }
    }
    // The order is the same as for changes: log first, then the action, so a listener that
    // unregisters or throws inside the action is still recorded.
    void objectRemoved(OpenGLDevice &device, const MetaObject &object) override {
        _log.push_back(_name + " removed " + std::to_string(object.getInstanceId()));
        if (_action) {
            _action(device, object);
        }
    }

private:
    std::string _name;
    std::vector<std::string> &_log;
    // Empty when no action was passed; both callbacks check it before calling.
    std::function<void(OpenGLDevice &, const MetaObject &)> _action;
};

// Builds the exact text the listener logs, taking the id from the Reference's instanceId, so
// expected logs can be written before the objects are touched.
std::string changed(const char *name, const Reference &object) {
    return std::string(name) + " changed " + std::to_string(object.instanceId);
}
std::string removed(const char *name, const Reference &object) {
    return std::string(name) + " removed " + std::to_string(object.instanceId);
}

// Only MetaStoreException is caught, and any other exception leaves the test. A call that throws
// nothing gives a fixed text instead, so a missing failure shows up as a message mismatch.
MStringCRef messageOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const MetaStoreException &error) {
        return error.message();
    }
    return MStringCRef(L"(nothing thrown)");
}

class OpenGLDeviceTest : public ::testing::Test {
protected:
    // Builds a chain of window under the context, viewport under the window, and view under the
    // viewport. The removal tests remove the window and watch the three levels being told in turn.
    OpenGLDeviceTest() {
        window = scene.add<GLWindow>(scene.contextReference).getReference();
        viewport = scene.add<GLViewport>(window).getReference();
        view = scene.add<GLView>(viewport).getReference();
    }

    // A listener owned by the device's registry.
    MSimpleSharedPointer<MGLUpdateListener>
    listener(const char *name,
             std::function<void(OpenGLDevice &, const MetaObject &)> action = {}) {
        // Every call makes a fresh LoggingListener that writes into the fixture's log, and the
        // returned pointer holds its count until the device takes one of its own.
        return MSimpleSharedPointer<MGLUpdateListener>(new LoggingListener(name, log, action));
    }
    // Width and height change in one change call. Calling it again with the same size is how the
    // tests make a put that changes nothing.
    void resize(const Reference &canvas, int32_t width, int32_t height) {
        scene.change<GLWindow>(canvas, [&](GLWindow &w) {
            w.width = width;
            w.height = height;
        });
    }

    // Before the device: listeners the device still holds write into it as they go.
    std::vector<std::string> log;
    testsupport::SceneStore scene;
    testsupport::TestOpenGLDevice device;
    // Members are built in declaration order, so the device and the scene exist before this, and
    // it is destroyed before either of them.
    testsupport::EnabledDevice enabled{device, scene};
    Reference window, viewport, view;
};

// The holder is empty in this program, so every reach asks the caller's context to fill it; a
// context that fills nothing leaves the caller with no device.
TEST(OpenGLDeviceHolderTest, AnEmptyHolderAsksTheCallersContextEachTime) {
    testsupport::RecordingApplicationContext context;
    EXPECT_FALSE(OpenGLDevice::getOpenGLDevice(context));
    EXPECT_FALSE(OpenGLDevice::getOpenGLDevice(context));
    // Two reaches give two factory calls, so a context that filled nothing is not remembered as an
    // answer.
    EXPECT_EQ(context.openGLFactoryCalls, 2);
}

TEST(OpenGLDeviceDriverTest, EnablingNeedsAStoreWithAContextAndCanBeRetried) {
    testsupport::TestOpenGLDevice device;
    // Enabling with no store at all fails at once with this message.
    EXPECT_EQ(messageOf([&] { device.enableDriver(); }),
              MStringCRef(L"store required to enable driver"));
    EXPECT_FALSE(device.isDriverEnabled());

    // A store without its GLContext yet: the failure leaves the driver disabled ...
    MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildGLDrawModel(store);
    device.setStore(store);
    // The store has the draw model but no GLContext object, so enabling fails a second time, now
    // for the context.
    EXPECT_EQ(messageOf([&] { device.enableDriver(); }), MStringCRef(L"no context in store"));
    EXPECT_FALSE(device.isDriverEnabled());
    // A failed enable leaves no mirror behind, which is why the later retry can build one from
    // scratch.
    EXPECT_FALSE(device.getStoreStruct());

    // ... so that enabling succeeds once the context is there.
    GLContext context(Reference(), 0);
    store->put(context);
    // The same device, enabled again after the failure, now succeeds because the context has been
    // put.
    device.enableDriver();
    EXPECT_TRUE(device.isDriverEnabled());
    ASSERT_TRUE(device.getStoreStruct());
    EXPECT_EQ(device.getContextReference(), context.getReference());
    // The new mirror already holds a node for the context that was put before enabling.
    EXPECT_TRUE(device.getStoreStruct()->getNode(context.getReference()));

    // Enabling again builds no second mirror; disabling twice is harmless.
    const auto mirror = device.getStoreStruct();
    device.enableDriver();
    // The pointer is the same one, so the second enable kept the existing mirror.
    EXPECT_EQ(device.getStoreStruct(), mirror);
    device.disableDriver();
    device.disableDriver();
    // After disabling, the mirror is gone, but the context's Reference checked below is not.
    EXPECT_FALSE(device.getStoreStruct());

    // The context's Reference stays cached after the context left the store.
    store->remove(context.getReference());
    EXPECT_EQ(device.getContextReference(), context.getReference());
}

TEST_F(OpenGLDeviceTest, TheMirrorIsCurrentWhenTheDeviceHearsOfAChange) {
    device.addUpdateListener(viewport, listener("layout", [&](OpenGLDevice &d, const MetaObject &) {
                                 // Runs inside the change notification. Reading the node under its
                                 // mutex and finding z already at 7 shows that the mirror was
                                 // updated before any listener was called.
                                 const auto node = d.getStoreStruct()->getNode(viewport);
                                 MThreadMutexLock lock(node->mutex);
                                 EXPECT_EQ(static_cast<const GLViewport &>(*node->object).z, 7);
                             }));
    scene.change<GLViewport>(viewport, [](GLViewport &v) { v.z = 7; });
    EXPECT_EQ(log, (std::vector<std::string>{changed("layout", viewport)}));
}

TEST_F(OpenGLDeviceTest, ChangesReachTheObjectsListenersInRegistrationOrder) {
    const auto first = listener("first");
    device.addUpdateListener(window, first);
    device.addUpdateListener(window, listener("second"));
    device.addUpdateListener(window, first); // twice: called twice
    device.addUpdateListener(viewport, listener("viewport"));

    // Only the window changes. Its listeners run in the order they were added, with `first` twice,
    // and the viewport's listener is not called.
    resize(window, 320, 480);
    EXPECT_EQ(log, (std::vector<std::string>{changed("first", window), changed("second", window),
                                             changed("first", window)}));

    // One removal takes out both registrations; an unchanged put notifies nobody.
    log.clear();
    device.removeUpdateListener(window, first);
    // This is the size the window already has, so the put notifies nobody; the swapped size on the
    // next line notifies once.
    resize(window, 320, 480);
    resize(window, 480, 320);
    EXPECT_EQ(log, (std::vector<std::string>{changed("second", window)}));
}

TEST_F(OpenGLDeviceTest, AThrowingListenerStopsNeitherTheOthersNorTheNextObjects) {
    device.addUpdateListener(window, listener("thrower", [](OpenGLDevice &, const MetaObject &) {
                                 throw MetaStoreException(MStringCRef(L"broken"), "test", 1);
                             }));
    device.addUpdateListener(window, listener("after", [](OpenGLDevice &, const MetaObject &) {
                                 // This is a std::runtime_error rather than a MetaStoreException,
                                 // so both kinds of error are dropped without stopping the loop.
                                 throw std::runtime_error("also broken");
                             }));
    device.addUpdateListener(viewport, listener("viewport"));

    // One commit that changes the window and then the viewport.
    const auto transaction = scene.store->createTransaction();
    auto windowObject = scene.get<GLWindow>(window);
    windowObject.width = 100;
    scene.store->put(transaction, windowObject);
    auto viewportObject = scene.get<GLViewport>(viewport);
    viewportObject.x = 5;
    scene.store->put(transaction, viewportObject);
    // In the expected log the window's listeners come before the viewport's, in the order of the
    // two puts, even though both of the window's listeners threw.
    transaction->commit();

    EXPECT_EQ(log, (std::vector<std::string>{changed("thrower", window), changed("after", window),
                                             changed("viewport", viewport)}));

    log.clear();
    // Removing the window also tells the objects below it. The viewport is told and its
    // registration dropped ("viewport deleted") before the window's listeners are told; then both
    // of the window's listeners are dropped.
    scene.store->remove(window);
    EXPECT_EQ(log, (std::vector<std::string>{removed("viewport", viewport), "viewport deleted",
                                             removed("thrower", window), removed("after", window),
                                             "thrower deleted", "after deleted"}));
}

// An application: registered for its window without a count, it deletes itself when told that
// the window is gone.
class SelfDeletingListener : public MGLUpdateListener {
public:
    explicit SelfDeletingListener(std::vector<std::string> &log) : _log(log) {}
    ~SelfDeletingListener() override { _log.push_back("application deleted"); }
    void objectChanged(OpenGLDevice &, const MetaObject &, const MetaObject &) override {}
    // Registered with nonOwning, the device holds no count on it, so deleting itself is its only
    // release. It logs first because the object is gone after the delete.
    void objectRemoved(OpenGLDevice &, const MetaObject &object) override {
        _log.push_back(removed("application", object.getReference()));
        delete this;
    }

private:
    std::vector<std::string> &_log;
};

// Does nothing; it exists only so the removal test can check that the device drops its count on a
// touch listener.
class NullTouchListener : public MMultiTouchInputListener {
public:
    void multiTouchEvent(const MetaObject &, const MSimpleVector<MPosInput> &, const int32_t &,
                         const int32_t &) override {}
};

TEST_F(OpenGLDeviceTest, RemovalToldDeepestFirstThenTheRegistrationsAreDropped) {
    // On the view: one listener that unregisters itself during its call, and one after it.
    MSimpleSharedPointer<MGLUpdateListener> leaver =
        listener("leaver", [&](OpenGLDevice &d, const MetaObject &object) {
            d.removeUpdateListener(object.getReference(), leaver);
        });
    device.addUpdateListener(view, leaver);
    // From here on, only the device keeps the leaver alive, so it is deleted as soon as the device
    // drops its registration.
    leaver.reset();
    device.addUpdateListener(view, listener("other"));
    device.addUpdateListener(
        window, MSimpleSharedPointer<MGLUpdateListener>::nonOwning(new SelfDeletingListener(log)));
    // Registrations whose owners keep a count of their own: the device must let go of its count.
    const auto kept = listener("kept");
    device.addUpdateListener(viewport, kept);
    const MSimpleSharedPointer<MMultiTouchInputListener> touches(new NullTouchListener);
    device.addMultiTouchInputListener(window, touches);
    const MSimpleSharedPointer<testsupport::CountingController> controller(
        new testsupport::CountingController);
    device.addAnimationController(window, controller);
    const GLWindow windowObject = scene.get<GLWindow>(window);
    // One step before the removal proves the controller is live, so a count that stays at 1 after
    // the removal means it was dropped.
    device.stepAnimations(windowObject, MDateTime{1, 0});
    ASSERT_EQ(controller->steps, 1);

    // The view is told first and its two listeners, held only by the device, are deleted. Next
    // comes the viewport's `kept`, which the test still holds. Last, the window's self-deleting
    // application is told and deletes itself.
    scene.store->remove(window);
    EXPECT_EQ(
        log, (std::vector<std::string>{removed("leaver", view), removed("other", view),
                                       "leaver deleted", "other deleted", removed("kept", viewport),
                                       removed("application", window), "application deleted"}));
    // A count of 1 is the test's own, so the device released every update listener, touch listener
    // and controller tied to the removed objects.
    EXPECT_EQ(kept.useCount(), 1);
    EXPECT_EQ(touches.useCount(), 1);
    EXPECT_EQ(controller.useCount(), 1);
    // The copy of the window taken before the removal still has its Reference, yet its controllers
    // are no longer stepped.
    device.stepAnimations(windowObject, MDateTime{2, 0});
    EXPECT_EQ(controller->steps, 1) << "the removed window's controllers are gone";
}

TEST_F(OpenGLDeviceTest, AnimationsStepInRegistrationOrderUntilRemoved) {
    const MSimpleSharedPointer<testsupport::CountingController> first(
        new testsupport::CountingController);
    const MSimpleSharedPointer<testsupport::CountingController> second(
        new testsupport::CountingController);
    device.addAnimationController(window, first);
    device.addAnimationController(window, second);
    // The viewport is not a window, so stepping the window never reaches this registration, and
    // `second` is stepped twice rather than three times.
    device.addAnimationController(viewport, second); // not a window of this frame
    const GLWindow windowObject = scene.get<GLWindow>(window);
    device.stepAnimations(windowObject, MDateTime{1, 0});
    device.removeAnimationController(window, first);
    device.removeAnimationController(window, first); // absent: nothing
    device.stepAnimations(windowObject, MDateTime{2, 0});
    // `first` was removed after the first frame, so it saw one step, while `second` saw both.
    EXPECT_EQ(first->steps, 1);
    EXPECT_EQ(second->steps, 2);
}

TEST_F(OpenGLDeviceTest, FramesWithoutATimeStepAtTheFrameworkClock) {
    // Freezes the framework clock so that only MClock::step moves it.
    testsupport::ScopedFrozenClock clock(5000.0);
    const Reference component = scene.add<GLComponent>(view).getReference();
    scene.change<GLComponent>(component, [](GLComponent &c) { c.color = 0; });
    const MSimpleSharedPointer<GLColorAnimationController> fade(new GLColorAnimationController);
    fade->setTarget(component);
    fade->setTargetColor(0xc8c8c8c8);
    // The test expects the colour halfway to its target after a step of 1.0 of clock time.
    fade->startNow(2.0f);
    device.addAnimationController(window, fade);

    MClock::step(1.0);
    // With no time given, the frame takes the framework clock. Each colour byte goes from 0 toward
    // 0xc8 (200), and halfway gives 100, which is 0x64.
    device.stepAnimations(scene.get<GLWindow>(window));
    const auto node = device.getStoreStruct()->getNode(component);
    MThreadMutexLock lock(node->mutex);
    EXPECT_EQ(static_cast<const GLComponent &>(*node->object).color, 0x64646464) << "halfway";
}

// Records every touch event with the records it was given.
class RecordingTouchListener : public MMultiTouchInputListener, public MViewportInputListener {
public:
    void multiTouchEvent(const MetaObject &, const MSimpleVector<MPosInput> &touches,
                         const int32_t &eventType, const int32_t &touchCount) override {
        // Keeps the event type, the touch count the caller passed, and the number of records
        // actually delivered.
        events.push_back({eventType, touchCount, touches.size()});
    }
    void viewportTouched(const MetaObject &canvas, const MPosInput &, const MPosInput &canvasTouch,
                         const int32_t &) override {
        // Keeps the id of the viewport that was hit and the touch in that viewport's own
        // coordinates.
        hits.push_back({canvas.getInstanceId(), canvasTouch.x, canvasTouch.y});
    }
    struct Event {
        int32_t type, count;
        uint32_t records;
        // The defaulted equality lets whole vectors of events be compared with EXPECT_EQ.
        bool operator==(const Event &) const = default;
    };
    struct Hit {
        MUniqueId canvas;
        float x, y;
        bool operator==(const Hit &) const = default;
    };
    std::vector<Event> events;
    std::vector<Hit> hits;
};

TEST_F(OpenGLDeviceTest, TouchesReachTheWindowsListenersAndTheViewportsUnderThem) {
    const MSimpleSharedPointer<RecordingTouchListener> listener(new RecordingTouchListener);
    device.addMultiTouchInputListener(window, listener);
    const GLWindow windowObject = scene.get<GLWindow>(window);
    MSimpleVector<MPosInput> touches{MPosInput{1, 2, 0, 0, 0}, MPosInput{3, 4, 1, 0, 0}};
    device.fireMultiTouchEvent(windowObject, touches, MMultiTouchInputListener::touchesBegan, 2);
    // The event arrives as it was sent: touchesBegan comes through as 16, with a count of 2 and
    // two records.
    EXPECT_EQ(listener->events, (std::vector<RecordingTouchListener::Event>{{16, 2, 2}}));

    // A viewport at (100, 50), 60 x 40, with a nested one at (10, 5) inside it.
    scene.change<GLViewport>(viewport, [](GLViewport &v) {
        v.x = 100;
        v.y = 50;
        v.width = 60;
        v.height = 40;
    });
    const Reference nested = scene
                                 .add<GLViewport>(viewport,
                                                  [](GLViewport &v) {
                                                      v.x = 10;
                                                      v.y = 5;
                                                      v.width = 30;
                                                      v.height = 20;
                                                  })
                                 .getReference();
    // The device gets only raw pointers here, so `listener` must stay alive as long as these
    // registrations exist.
    device.setViewportInputListener(scene.get<GLViewport>(viewport), listener.get());
    device.setViewportInputListener(scene.get<GLViewport>(nested), listener.get());
    struct Case {
        float x, y;
        int32_t type;
        std::vector<RecordingTouchListener::Hit> hits;
    } const cases[] = {
        {130.7f, 60.2f, 16, {{viewport.instanceId, 30, 10}, {nested.instanceId, 20, 5}}},
        {99.5f, 60.0f, 16, {{viewport.instanceId, 0, 10}}}, // truncated to the edge: inside
        {170.0f, 60.0f, 16, {}},                            // beyond the width
        {130.0f, 60.0f, 32, {}},                            // moves are not offered
    };
    // The expected hits go from the outer viewport to the nested one. Offsets truncate toward
    // zero: 130.7 − 100 gives 30, and 30 − 10 gives 20 in the nested viewport. Likewise 99.5 − 100
    // gives 0, which is inside the viewport but left of the nested one at 10.
    for (const Case &test : cases) {
        listener->hits.clear();
        device.fireViewportTouch(windowObject, MPosInput{test.x, test.y, 0, 0, 0}, test.type);
        EXPECT_EQ(listener->hits, test.hits) << test.x << ", " << test.y;
    }
    // True for a registration that was there and false for the same call again, so removal reports
    // whether anything was found.
    EXPECT_TRUE(device.removeViewportInputListener(scene.get<GLViewport>(nested)));
    EXPECT_FALSE(device.removeViewportInputListener(scene.get<GLViewport>(nested)));
    // Clears the last raw-pointer registration before `listener` is released at the end of the
    // test.
    device.removeViewportInputListener(scene.get<GLViewport>(viewport));
}

} // namespace
