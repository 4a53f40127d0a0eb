// The application view: the window's density, the first layout that puts the window into the
// store only when an application came back, the host view the OpenGL device finds through the
// transaction's handle, and the one removal of the window by destroy and the view's end.
#include "app/tabs/ApplicationView.h"

#include "platform/ui/Screen.h"
#include "tests/app/tabs/TabsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vorlund;
using platform::DeviceIdiom;
using platform::ui::Screen;
using tabstest::RecordingApplication;
using tabstest::WindowRecorder;

namespace {

TEST(ApplicationViewDensityTest, FollowsIdiomScaleAndPortraitWidth) {
    struct Case {
        DeviceIdiom idiom;
        platform::ui::Size screen;
        double scale;
        float density;
    };
    const Case cases[] = {
        {DeviceIdiom::phone, {320, 568}, 2, 326.0f},
        // The wide phone's density is the float product, not 461.616 rounded otherwise.
        {DeviceIdiom::phone, {414, 736}, 3, 153.872f * 3.0f},
        {DeviceIdiom::phone, {413, 736}, 3, 489.0f},
        {DeviceIdiom::pad, {768, 1024}, 2, 264.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        const Screen screen(c.screen, c.scale);
        EXPECT_EQ(ApplicationView::screenDensity(c.idiom, &screen), c.density);
    }
    // No screen to ask: scale 1 on a narrow screen.
    EXPECT_EQ(ApplicationView::screenDensity(DeviceIdiom::phone, nullptr), 163.0f);
}

// A delegate that makes recording applications, or none.
class Delegate : public MApplicationViewDelegate {
public:
    explicit Delegate(bool makes) : _makes(makes) {}
    MApplication *createApplication(MSimpleSharedPointer<MApplicationContext> context,
                                    Reference window, platform::ui::View *object) override {
        asked.push_back(object);
        return _makes ? new RecordingApplication(context, window, log) : nullptr;
    }

    std::vector<platform::ui::View *> asked;
    std::vector<std::string> log;

private:
    bool _makes;
};

class ApplicationViewTest : public ::testing::Test {
protected:
    ApplicationViewTest() { gl.store().addStoreListener(windows); }
    ~ApplicationViewTest() override { gl.store().removeStoreListener(windows); }

    std::shared_ptr<ApplicationView> makeView(const std::shared_ptr<Delegate> &delegate) {
        auto view = std::make_shared<ApplicationView>(platform::ui::Rect{{0, 0}, {320.7, 411.2}});
        view->setDelegate(delegate);
        return view;
    }

    Screen screen{{320, 568}, 2};
    tabstest::ScopedTabEnvironment environment{{nullptr, &screen}};
    testsupport::ScopedOpenGLDevice gl;
    MSimpleSharedPointer<WindowRecorder> windows{new WindowRecorder};
};

TEST_F(ApplicationViewTest, FirstLayoutPutsTheWindowAndStartsItsApplication) {
    const auto delegate = std::make_shared<Delegate>(true);
    const auto view = makeView(delegate);
    view->layoutIfNeeded();

    ASSERT_EQ(windows->added, 1);
    opengl::GLWindow window;
    gl.store().get(view->glWindowRef(), window);
    EXPECT_EQ(window.width, 320); // truncated
    EXPECT_EQ(window.height, 411);
    EXPECT_EQ(window.xppi, 326.0f);
    EXPECT_EQ(window.yppi, 326.0f);
    EXPECT_TRUE(window.opaque);
    EXPECT_EQ(window.getPartOf(), gl.contextReference());
    EXPECT_EQ(delegate->asked, std::vector<platform::ui::View *>{view.get()});
    EXPECT_EQ(delegate->log, std::vector<std::string>{"start"});
    ASSERT_NE(view->mApplication(), nullptr);
    EXPECT_EQ(view->mApplication()->getWindowReference(), view->glWindowRef());

    // The transaction names the host view by a handle that the registry answers, and the
    // device put the window's OpenGL view into that host.
    ASSERT_NE(view->parentView(), nullptr);
    EXPECT_EQ(view->subviews().front(), view->parentView());
    const MValue handle = windows->addedHandles.front();
    ASSERT_EQ(handle.getType(), MValue::typeLong);
    EXPECT_EQ(opengl::OpenGLHostViewRegistry::find(handle.getLong()), view->parentView());
    EXPECT_NE(handle.getLong(), reinterpret_cast<intptr_t>(view->parentView().get()));
    EXPECT_EQ(view->parentView()->subviews().size(), 1u);

    // Later layouts change nothing in the store.
    const Reference first = view->glWindowRef();
    view->setNeedsLayout();
    view->layoutIfNeeded();
    view->setFrame({{0, 0}, {200, 200}});
    view->layoutIfNeeded();
    EXPECT_EQ(windows->added, 1);
    EXPECT_EQ(view->glWindowRef(), first);
    EXPECT_EQ(delegate->asked.size(), 1u);
}

TEST_F(ApplicationViewTest, NoApplicationLeavesNoWindow) {
    for (const bool withDelegate : {true, false}) {
        SCOPED_TRACE(withDelegate);
        const auto delegate = std::make_shared<Delegate>(false);
        const auto view = makeView(withDelegate ? delegate : nullptr);
        view->layoutIfNeeded();
        EXPECT_EQ(windows->added, 0);
        EXPECT_EQ(tabstest::windowsIn(gl.store()), 0);
        EXPECT_EQ(view->mApplication(), nullptr);
        // The view keeps its place and asks no more.
        EXPECT_TRUE(view->glWindowRef().isObject());
        view->setNeedsLayout();
        view->layoutIfNeeded();
        EXPECT_EQ(delegate->asked.size(), withDelegate ? 1u : 0u);
    }
}

TEST_F(ApplicationViewTest, DestroyAndTheViewsEndRemoveTheWindowOnce) {
    const auto delegate = std::make_shared<Delegate>(true);
    auto view = makeView(delegate);
    view->layoutIfNeeded();
    ASSERT_EQ(tabstest::windowsIn(gl.store()), 1);

    view->destroy();
    EXPECT_EQ(windows->removed, 1);
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 0);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(view->glWindowRef().isObject());
    EXPECT_EQ(view->parentView(), nullptr);
    // The host's registration ends with the host view.
    const MValue handle = windows->addedHandles.front();
    view->destroy();
    view.reset();
    EXPECT_EQ(windows->removed, 1);
    EXPECT_EQ(opengl::OpenGLHostViewRegistry::find(handle.getLong()), nullptr);

    // A view that ends without destroy removes its window itself.
    view = makeView(delegate);
    view->layoutIfNeeded();
    view.reset();
    EXPECT_EQ(windows->removed, 2);
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 0);
}

TEST_F(ApplicationViewTest, OpaqueApplicationBecomesTheWindowsOpaque) {
    const auto delegate = std::make_shared<Delegate>(true); // the view does not keep it
    const auto view = makeView(delegate);
    view->setOpaqueApplication(false);
    view->layoutIfNeeded();
    opengl::GLWindow window;
    gl.store().get(view->glWindowRef(), window);
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 1);
    EXPECT_FALSE(window.opaque);
}

} // namespace
