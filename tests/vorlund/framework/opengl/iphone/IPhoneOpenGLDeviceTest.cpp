// The platform device's window views and toolbar refreshes, with a host view that makes
// recording views: one view per window added with a live host's handle, none for a missing,
// wrongly typed, stale or made-up handle, views stopped and gone before the update listeners
// hear of a removal, and toolbar refreshes for buttons directly under a window.
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDevice.h"

#include "vorlund/framework/opengl/GLToolbarButton.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostView.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewRegistry.h"

#include "tests/support/SceneDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

// Every view call as "<window id> <call>", in order.
using CallLog = std::vector<std::string>;

// Writes every call into the shared log, prefixed with its window's instance id, so one log shows
// the order of calls across several views. The log is held by reference and must outlive the view.
class RecordingView : public OpenGLDriverView {
public:
    RecordingView(const Reference &window, CallLog &log) : _window(window), _log(log) {}
    const Reference &getWindowReference() const override { return _window; }
    void startFrameLoop() override { record("start"); }
    void stopFrameLoop() override { record("stop"); }
    void removeFromSuperview() override { record("removed"); }
    void updateToolbarButtons() override { record("toolbar"); }
    void refreshGenTexture(const Reference &texture) override {
        // The texture's instance id is written in decimal, so a texture id of 0x42 is logged as
        // "refresh 66".
        record("refresh " + std::to_string(texture.instanceId));
    }

private:
    void record(const std::string &call) {
        _log.push_back(std::to_string(_window.instanceId) + " " + call);
    }
    Reference _window;
    CallLog &_log;
};

// Logs "created" before handing back a new recording view, so a log shows creation ahead of the
// device's first call on that view. The device argument is ignored.
class RecordingHostView : public OpenGLHostView {
public:
    explicit RecordingHostView(CallLog &log) : _log(log) {}
    std::shared_ptr<OpenGLDriverView> createDriverView(const Reference &window,
                                                       OpenGLDevice &) override {
        _log.push_back(std::to_string(window.instanceId) + " created");
        return std::make_shared<RecordingView>(window, _log);
    }

private:
    CallLog &_log;
};

// Builds an expected log entry in the same "<window id> <call>" form that RecordingView::record
// writes.
std::string call(const Reference &window, const char *what) {
    return std::to_string(window.instanceId) + " " + what;
}

// Members are built in the order they are declared and destroyed in reverse. The log therefore
// outlives the host, the device and every view that writes into it, and enabled is built after the
// device and scene it takes.
class IPhoneOpenGLDeviceTest : public ::testing::Test {
protected:
    // Transaction attributes that carry a value under "_GLPARENTVIEW_REF".
    static MSimpleSharedPointer<Context> carrying(const MValue &value) {
        // Puts any value under the parent view attribute, so a test can hand the device a wrongly
        // typed or unknown handle.
        MSimpleSharedPointer<Context> context(new Context());
        context->setAttribute(OpenGLHostViewRegistry::parentViewAttribute, value);
        return context;
    }
    MSimpleSharedPointer<Context> hostedHere() {
        MSimpleSharedPointer<Context> context(new Context());
        // Writes the live host's handle, the one case in which the device is expected to make a
        // view.
        registration.putInto(*context);
        return context;
    }
    // Adds a GLWindow under the context, left as constructed, with the given transaction
    // attributes.
    Reference addWindow(const MSimpleSharedPointer<Context> &attributes) {
        return scene
            .add<GLWindow>(
                scene.contextReference, [](GLWindow &) {}, attributes)
            .getReference();
    }

    CallLog log;
    std::shared_ptr<RecordingHostView> host = std::make_shared<RecordingHostView>(log);
    OpenGLHostViewRegistry::Registration registration{host};
    testsupport::SceneStore scene;
    IPhoneOpenGLDevice device{
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext)};
    testsupport::EnabledDevice enabled{device, scene};
};

TEST_F(IPhoneOpenGLDeviceTest, AWindowWithAHostHandleGetsOneRunningView) {
    const Reference window = addWindow(hostedHere());
    EXPECT_EQ(log, (CallLog{call(window, "created"), call(window, "start")}));
    ASSERT_EQ(device.getViews().size(), 1u);
    EXPECT_EQ(device.getViews()[0]->getWindowReference(), window);

    // Changing the window (its size, every frame) makes no further view.
    scene.change<GLWindow>(window, [](GLWindow &w) { w.width = 320; });
    // Only the first add makes a view; a later change of the same window must not.
    EXPECT_EQ(device.getViews().size(), 1u);
}

TEST_F(IPhoneOpenGLDeviceTest, WindowsWithoutALiveHostGetNoView) {
    const MUniqueId handle = registration.handle();
    OpenGLHostViewRegistry::Registration stale{std::make_shared<RecordingHostView>(log)};
    const MUniqueId staleHandle = stale.handle();
    // Assigning an empty registration leaves staleHandle naming a host that is no longer
    // registered.
    stale = OpenGLHostViewRegistry::Registration();
    auto dropped = std::make_shared<RecordingHostView>(log);
    OpenGLHostViewRegistry::Registration ofDroppedView{dropped};
    // The registration stays, but the case list treats this host as gone once its pointer here is
    // reset.
    dropped.reset();

    struct Case {
        const char *name;
        MSimpleSharedPointer<Context> attributes;
    } const cases[] = {
        {"no attributes", {}},
        {"an Integer rather than a Long", carrying(MValue(static_cast<int32_t>(handle)))},
        {"a handle no host ever had", carrying(MValue(int64_t{0x7fff12345678}))},
        {"the handle of an unregistered host", carrying(MValue(int64_t{staleHandle}))},
        {"the handle of a host that is gone", carrying(MValue(int64_t{ofDroppedView.handle()}))},
    };
    // The log is never cleared in this loop. Each case must leave it empty, so not even "created"
    // may appear, and the host is never asked for a view.
    for (const Case &test : cases) {
        addWindow(test.attributes);
        EXPECT_TRUE(log.empty()) << test.name;
        EXPECT_TRUE(device.getViews().empty()) << test.name;
    }
}

TEST_F(IPhoneOpenGLDeviceTest, AWindowWithoutViewDoesNotStopTheRestOfItsCommit) {
    const Reference hosted = addWindow(hostedHere());
    // Only the calls made by the commit below stay in the log.
    log.clear();
    // One commit: a window without host, then a toolbar button of the hosted window.
    const auto transaction = scene.store->createTransaction();
    GLWindow orphan(scene.contextReference, 0);
    scene.store->put(transaction, orphan);
    GLToolbarButton button(hosted, 0);
    scene.store->put(transaction, button);
    // Both objects arrive in one commit, so the button's toolbar refresh shows that the window
    // without a view did not end handling of the commit early.
    transaction->commit();
    EXPECT_EQ(log, (CallLog{call(hosted, "toolbar")}));
    EXPECT_EQ(device.getViews().size(), 1u);
}

// Writes the device's views at the time of each removal call.
class ViewCountingListener : public MGLUpdateListener {
public:
    ViewCountingListener(const IPhoneOpenGLDevice &device, CallLog &log)
        : _device(device), _log(log) {}
    void objectChanged(OpenGLDevice &, const MetaObject &, const MetaObject &) override {}
    // Logs how many views the device holds at the moment it is told, which shows whether the
    // removed window's view was already dropped.
    void objectRemoved(OpenGLDevice &, const MetaObject &object) override {
        _log.push_back(std::to_string(object.getInstanceId()) + " told, views " +
                       std::to_string(_device.getViews().size()));
    }

private:
    const IPhoneOpenGLDevice &_device;
    CallLog &_log;
};

TEST_F(IPhoneOpenGLDeviceTest, RemovingAWindowStopsOnlyItsViewBeforeTheListenersHear) {
    const Reference first = addWindow(hostedHere());
    const Reference second = addWindow(hostedHere());
    const Reference viewport = scene.add<GLViewport>(first).getReference();
    const MSimpleSharedPointer<MGLUpdateListener> listener(new ViewCountingListener(device, log));
    device.addUpdateListener(viewport, listener);
    device.addUpdateListener(first, listener);
    const MSimpleSharedPointer<GLAnimationController> controller(
        new testsupport::CountingController);
    device.addAnimationController(first, controller);
    log.clear();

    scene.store->remove(first);
    // Stop comes before removal from the superview, and both come before any listener is told. The
    // viewport below the window is reported first, and each listener already sees one view.
    EXPECT_EQ(log, (CallLog{call(first, "stop"), call(first, "removed"),
                            std::to_string(viewport.instanceId) + " told, views 1",
                            std::to_string(first.instanceId) + " told, views 1"}));
    ASSERT_EQ(device.getViews().size(), 1u);
    EXPECT_EQ(device.getViews()[0]->getWindowReference(), second);
    // A use count of 1 means only this test still holds the controller, so the device has released
    // it.
    EXPECT_EQ(controller.useCount(), 1) << "the window's controllers are dropped";
}

TEST_F(IPhoneOpenGLDeviceTest, ToolbarButtonsUnderAWindowRefreshItsToolbar) {
    const Reference window = addWindow(hostedHere());
    const Reference viewport = scene.add<GLViewport>(window).getReference();
    log.clear();

    const Reference button = scene.add<GLToolbarButton>(window).getReference();
    // A button whose parent is a viewport, not the window, must not refresh the window's toolbar.
    scene.add<GLToolbarButton>(viewport); // not the window's toolbar
    EXPECT_EQ(log, (CallLog{call(window, "toolbar")}));

    struct Case {
        const char *name;
        void (*change)(GLToolbarButton &);
        bool refreshes;
    } const cases[] = {
        {"title", [](GLToolbarButton &b) { b.title = MStringCRef(L"Hold"); }, true},
        {"enabled", [](GLToolbarButton &b) { b.enabled = false; }, true},
        {"a press", [](GLToolbarButton &b) { ++b.triggered; }, false},
        {"a press with a new title",
         [](GLToolbarButton &b) {
             ++b.triggered;
             b.title = MStringCRef(L"Max");
         },
         false},
    };
    for (const Case &test : cases) {
        // Cleared for each case, so every case is checked only against the calls its own change
        // caused.
        log.clear();
        scene.change<GLToolbarButton>(button, test.change);
        EXPECT_EQ(log, test.refreshes ? CallLog{call(window, "toolbar")} : CallLog{}) << test.name;
    }

    log.clear();
    scene.store->remove(button);
    // Removing a button under the window refreshes its toolbar once, as adding one does.
    EXPECT_EQ(log, (CallLog{call(window, "toolbar")}));
}

TEST_F(IPhoneOpenGLDeviceTest, GeneratedTextureRefreshesReachEveryView) {
    const Reference first = addWindow(hostedHere());
    const Reference second = addWindow(hostedHere());
    log.clear();
    const Reference texture(first, 0x42);
    device.refreshGenTexture(texture);
    // Every view is asked, in the order the windows were added, not only the view of the window
    // named by the texture reference.
    EXPECT_EQ(log, (CallLog{call(first, "refresh 66"), call(second, "refresh 66")}));
}

} // namespace
