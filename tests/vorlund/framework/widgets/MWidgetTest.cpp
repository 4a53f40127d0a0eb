// The widget base on the platform's OpenGL device: the window search and its failures, the
// viewport copy kept current before later listeners run, the end of a widget with its viewport
// (destroyed once when built, deleted once), the forwarding of destroy to the parent, a widget
// deleted directly, and the teardown of an instrument-shaped window, also over many cycles.
#include "vorlund/framework/widgets/MWidget.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/metaobject/MCriterion.h"

#include "tests/support/RecordingWidgets.h"
#include "tests/support/ScopedOpenGLDevice.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlund;
using namespace vorlund::opengl;
using testsupport::LifeLog;
using testsupport::RecordingApplication;
using testsupport::RecordingWidget;

namespace {

class MWidgetTest : public ::testing::Test {
protected:
    Reference addWindow() { return scene.add<GLWindow>(scene.contextReference()).getReference(); }
    GLViewport addViewport(const Reference &parent) { return scene.add<GLViewport>(parent); }

    testsupport::ScopedOpenGLDevice scene;
    MSimpleSharedPointer<MApplicationContext> context{new IPhoneApplicationContext};
    LifeLog log;
};

TEST_F(MWidgetTest, FindsTheFirstWindowAboveItsViewport) {
    const Reference window = addWindow();
    const GLViewport outer = addViewport(window);
    const GLViewport inner = addViewport(outer.getReference());
    for (const GLViewport *viewport : {&outer, &inner}) {
        auto *widget = new RecordingWidget(context, *viewport, log, "w");
        EXPECT_EQ(widget->getWindowReference(), window);
        EXPECT_EQ(widget->getViewportRef(), viewport->getReference());
        EXPECT_FALSE(widget->isBuilt());
    }
    scene.store().remove(window);
    EXPECT_EQ(log, (LifeLog{"w deleted", "w deleted"}));
}

// A chain that breaks before a window, or one that runs out at a top-level object, fails before
// anything is registered: the viewport's later removal reaches no freed widget.
TEST_F(MWidgetTest, AViewportWithoutAWindowAboveFailsAndRegistersNothing) {
    const Reference window = addWindow();
    const GLViewport stored = addViewport(window);

    GLViewport orphan = stored;
    orphan.setPartOf(Reference(GLViewport::vocabulary.type, 0x5eed));
    try {
        new RecordingWidget(context, orphan, log, "orphan");
        ADD_FAILURE() << "no exception";
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.code(), MetaStoreException::messageError);
        EXPECT_EQ(error.message(), MStringCRef(L"not found"));
        EXPECT_EQ(error.path(), "vorlund/framework/MWidget");
        EXPECT_EQ(error.line(), 99);
    }

    GLViewport topLevel = stored;
    topLevel.setPartOf(scene.contextReference());
    try {
        new RecordingWidget(context, topLevel, log, "top");
        ADD_FAILURE() << "no exception";
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.code(), MetaStoreException::objectReferenceRequired);
    }

    scene.store().remove(stored.getReference());
    EXPECT_TRUE(log.empty());
}

// The updater runs before every later listener of the viewport, so they read the new size from
// the widget's copy.
TEST_F(MWidgetTest, TheViewportCopyIsCurrentForLaterListeners) {
    struct SizeReader : MGLUpdateListener {
        void objectChanged(OpenGLDevice &, const MetaObject &, const MetaObject &) override {
            seen.push_back(widget->getViewport().width);
        }
        void objectRemoved(OpenGLDevice &, const MetaObject &) override {}
        const MWidget *widget = nullptr;
        std::vector<int32_t> seen;
    };
    const GLViewport viewport = addViewport(addWindow());
    auto *widget = new RecordingWidget(context, viewport, log, "w");
    SizeReader reader;
    reader.widget = widget;
    scene.device().addUpdateListener(viewport.getReference(),
                                     MSimpleSharedPointer<MGLUpdateListener>::nonOwning(&reader));

    for (int32_t width : {120, 64}) {
        GLViewport changed = viewport;
        changed.width = width;
        scene.store().put(changed);
    }
    EXPECT_EQ(reader.seen, (std::vector<int32_t>{120, 64}));
    EXPECT_EQ(widget->getViewport().width, 64);
    scene.device().removeUpdateListener(
        viewport.getReference(), MSimpleSharedPointer<MGLUpdateListener>::nonOwning(&reader));
    scene.store().remove(viewport.getReference());
    EXPECT_EQ(log, LifeLog{"w deleted"});
}

// The viewport's removal ends the widget: destroyed once when built, never when it was not, and
// deleted once either way.
TEST_F(MWidgetTest, TheViewportsRemovalDestroysABuiltWidgetAndDeletesIt) {
    const struct {
        bool built;
        LifeLog expected;
    } cases[] = {
        {false, {"w deleted"}},
        {true, {"w destroy", "w deleted"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.built ? "built" : "never built");
        log.clear();
        const GLViewport viewport = addViewport(addWindow());
        auto *widget = new RecordingWidget(context, viewport, log, "w");
        if (c.built) {
            widget->build();
        }
        scene.store().remove(viewport.getReference());
        EXPECT_EQ(log, c.expected);
    }
}

// A child's destroy runs its parent's first, while the child is still built; the parent's
// destroy leaves the child alone.
TEST_F(MWidgetTest, DestroyGoesToTheParentFirstAndNeverDown) {
    struct ObservingParent : RecordingWidget {
        using RecordingWidget::RecordingWidget;
        void destroy() override {
            childBuiltDuringDestroy = child && child->isBuilt();
            RecordingWidget::destroy();
        }
        const MWidget *child = nullptr;
        bool childBuiltDuringDestroy = false;
    };
    const GLViewport outer = addViewport(addWindow());
    const GLViewport inner = addViewport(outer.getReference());
    auto *parent = new ObservingParent(context, outer, log, "parent");
    auto *child = new RecordingWidget(context, inner, log, "child");
    parent->child = child;
    child->setParentWidget(parent);
    parent->build();
    child->build();

    parent->destroy();
    EXPECT_TRUE(child->isBuilt());
    EXPECT_EQ(log, LifeLog{"parent destroy"});

    log.clear();
    parent->build();
    child->destroy();
    EXPECT_EQ(log, (LifeLog{"child destroy", "parent destroy"}));
    EXPECT_TRUE(parent->childBuiltDuringDestroy);
    EXPECT_FALSE(child->isBuilt());
    EXPECT_FALSE(parent->isBuilt());

    log.clear();
    scene.store().remove(outer.getReference());
    EXPECT_EQ(log, (LifeLog{"child deleted", "parent deleted"}));
}

// The instrument's shape: a parent widget on one viewport, two child widgets on a viewport nested
// in it, an application on the window. Removing the window ends the children first (each running
// the parent's destroy once), then the parent without a second destroy, then the application.
// Repeated, nothing is left over: every widget and application made is deleted exactly once, and
// the device deleted at the end releases what it still holds without deleting anything again.
class InstrumentTeardownTest : public MWidgetTest {
protected:
    // Returns the window.
    Reference addInstrument() {
        const Reference window = addWindow();
        const GLViewport outer = addViewport(window);
        const GLViewport inner = addViewport(outer.getReference());
        auto *application = new RecordingApplication(context, window, log);
        application->start();
        auto *parent = new RecordingWidget(context, outer, log, "parent");
        parent->build();
        for (const char *name : {"first", "second"}) {
            auto *child = new RecordingWidget(context, inner, log, name);
            child->build();
            child->setParentWidget(parent);
        }
        return window;
    }

    const LifeLog expected{"app start",      "first destroy",  "parent destroy", "first deleted",
                           "second destroy", "parent destroy", "second deleted", "parent deleted",
                           "app stop",       "app deleted"};
};

TEST_F(InstrumentTeardownTest, RemovingTheWindowEndsChildrenThenParentThenApplication) {
    const Reference window = addInstrument();
    scene.store().remove(window);
    EXPECT_EQ(log, expected);
}

TEST_F(InstrumentTeardownTest, ManyCyclesLeaveNothingBehind) {
    for (int cycle = 0; cycle < 100; ++cycle) {
        log.clear();
        scene.store().remove(addInstrument());
        ASSERT_EQ(log, expected) << "cycle " << cycle;
    }
    EXPECT_EQ(scene.store().count(scene.contextReference(), Reference(), true,
                                  constants::matchAllCriterion),
              0);
}

// A widget deleted directly takes both its registrations with it: its viewport's later change
// and removal reach nothing freed, and the rest of the window still ends in order.
TEST_F(InstrumentTeardownTest, AWidgetDeletedDirectlyLeavesNothingRegistered) {
    const Reference window = addWindow();
    const GLViewport outer = addViewport(window);
    const GLViewport inner = addViewport(outer.getReference());
    auto *parent = new RecordingWidget(context, outer, log, "parent");
    auto *child = new RecordingWidget(context, inner, log, "child");
    parent->build();
    child->build();
    child->setParentWidget(parent);

    delete child;
    EXPECT_EQ(log, (LifeLog{"child destroy", "parent destroy", "child deleted"}));

    log.clear();
    GLViewport changed = inner;
    changed.height = 99;
    scene.store().put(changed);
    scene.store().remove(inner.getReference());
    EXPECT_TRUE(log.empty());
    scene.store().remove(window);
    EXPECT_EQ(log, LifeLog{"parent deleted"});
}

} // namespace
