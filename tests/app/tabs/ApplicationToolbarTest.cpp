// The tab's toolbar: its items and width from the scene's buttons (images from the common
// bundle, titles in the bold face, the toggle), presses counted in the OpenGL store from the
// store's value, and copies handed over from other threads rebuilt on the main thread only.
#include "app/tabs/ApplicationToolbar.h"

#include "app/tabs/ApplicationTabEnvironment.h"
#include "app/tabs/ApplicationView.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "vorlund/framework/opengl/GLWindow.h"

#include "tests/support/ScopedOpenGLDevice.h"

#include "tests/app/tabs/CommonBundle.h"
#include "tests/app/tabs/ShownTab.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::ui::BarButtonItem;
using vorlund::MSimpleVector;
using vorlund::MStringCRef;
using vorlund::Reference;
using vorlund::opengl::GLToolbarButton;
using vorlund::opengl::GLWindow;

namespace {

struct ButtonSpec {
    const wchar_t *title = L"";
    const wchar_t *imageName = L"";
    bool enabled = true;
};

class ApplicationToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSystemVersion(std::nullopt, std::nullopt);
        window = scene.add<GLWindow>(scene.contextReference()).getReference();
    }
    void TearDown() override { platform::setSystemVersion(std::nullopt, std::nullopt); }

    // The buttons as the scene holds them: each put into the store under the window.
    MSimpleVector<GLToolbarButton> sceneButtons(const std::vector<ButtonSpec> &specs) {
        MSimpleVector<GLToolbarButton> buttons;
        for (const ButtonSpec &spec : specs) {
            buttons.append(scene.add<GLToolbarButton>(window, [&](GLToolbarButton &button) {
                button.title = MStringCRef(spec.title);
                button.imageName = MStringCRef(spec.imageName);
                button.enabled = spec.enabled;
            }));
        }
        return buttons;
    }
    int32_t triggeredInStore(const Reference &button) {
        GLToolbarButton stored;
        scene.store().get(button, stored);
        return stored.triggered;
    }
    std::vector<double> itemWidths() const {
        std::vector<double> widths;
        for (const auto &item : toolbar->items()) {
            widths.push_back(item->width());
        }
        return widths;
    }

    // The main run loop, to which rebuilds from other threads are queued.
    platform::RunLoop loop;
    platform::ui::Screen screen{{320, 480}, 2};
    tabstest::ScopedTabEnvironment environment{{nullptr, &screen}};
    testsupport::ScopedOpenGLDevice scene;
    Reference window;
    std::shared_ptr<ApplicationToolbar> toolbar = std::make_shared<ApplicationToolbar>();
};

TEST_F(ApplicationToolbarTest, ItemsAndWidthFollowTheButtonsTheToggleAndTheSystemVersion) {
    // Title widths: "A" and "BC" are narrower than 32 points in the bold face, so 40 each.
    const struct Case {
        const char *name;
        std::vector<ButtonSpec> buttons;
        bool toggle;
        std::optional<std::string> systemVersion;
        std::vector<double> itemWidths;
        double width;
    } cases[] = {
        {"the toggle alone", {}, true, std::nullopt, {38}, 38 + 16},
        {"the toggle alone before version 7", {}, true, "6.1", {38}, 38 + 10},
        {"two titles", {{L"A"}, {L"BC"}}, false, "7.0", {40, 40}, 40 + 10 + 40 + 16},
        // The spacing before the toggle comes once, after the last scene item.
        {"an image and the toggle",
         {{L"", L"toggleNormal"}},
         true,
         "8.0",
         {38, 38},
         38 + 10 + 38 + 16},
        // A button with neither keeps its place: it still counts for the spacing.
        {"a button with neither", {{L"A"}, {}}, false, std::nullopt, {40}, 40 + 10 + 16},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        platform::setSystemVersion(std::nullopt, test.systemVersion);
        const MSimpleVector<GLToolbarButton> buttons = sceneButtons(test.buttons);
        toolbar->setShowFullScreenToggle(test.toggle);
        toolbar->setTooltipItems(&buttons);
        EXPECT_EQ(itemWidths(), test.itemWidths);
        EXPECT_EQ(toolbar->frame().size, (platform::ui::Size{test.width, 44}));
    }
}

TEST_F(ApplicationToolbarTest, SceneItemsCarryTheirButtonsPlaceTitleImageAndEnabledFlag) {
    const MSimpleVector<GLToolbarButton> buttons =
        sceneButtons({{L"A", L"no_such_image", false}, {}, {L"Max", L"toggleFull.png"}});
    auto custom = std::make_shared<BarButtonItem>("Own");
    custom->setWidth(30);
    toolbar->setCustomBarButtons({custom});
    toolbar->setTooltipItems(&buttons);

    const auto &items = toolbar->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], custom) << "the tab's own buttons come first";
    EXPECT_EQ(items[1]->title(), "A") << "a missing image falls back to the title";
    EXPECT_FALSE(items[1]->image());
    EXPECT_EQ(items[1]->titleWeight(), platform::ui::FontWeight::bold);
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_EQ(items[1]->tag(), 0);
    ASSERT_TRUE(items[2]->image()) << "the image wins over the title";
    EXPECT_EQ(items[2]->image()->size().width, 30) << "the @2x picture at scale 2";
    EXPECT_EQ(items[2]->tag(), 2) << "the button without an item keeps its place";
    EXPECT_EQ(items[2]->style(), BarButtonItem::Style::bordered);
    EXPECT_EQ(toolbar->frame().size.width, (30 + 8) + 40 + 10 + 38 + 16);
}

TEST_F(ApplicationToolbarTest, PressesCountUpFromTheStoresValue) {
    const MSimpleVector<GLToolbarButton> buttons = sceneButtons({{L"A"}, {L"B"}});
    toolbar->setTooltipItems(&buttons);
    const Reference second = buttons[1].getReference();
    // The scene changed the count after the toolbar took its copy.
    GLToolbarButton changed = buttons[1];
    changed.triggered = 5;
    scene.store().put(changed);

    for (int press = 0; press < 3; ++press) {
        toolbar->items()[1]->tap();
    }
    EXPECT_EQ(triggeredInStore(second), 8);
    EXPECT_EQ(triggeredInStore(buttons[0].getReference()), 0);
}

TEST_F(ApplicationToolbarTest, APressOnAButtonThatLeftTheListOrTheStoreCountsNothing) {
    const MSimpleVector<GLToolbarButton> buttons = sceneButtons({{L"A"}, {L"B"}});
    toolbar->setTooltipItems(&buttons);
    const std::shared_ptr<BarButtonItem> staleSecond = toolbar->items()[1];

    const MSimpleVector<GLToolbarButton> shrunk(buttons.begin(), buttons.begin() + 1);
    toolbar->setTooltipItems(&shrunk);
    staleSecond->tap();
    EXPECT_EQ(triggeredInStore(buttons[0].getReference()), 0);
    EXPECT_EQ(triggeredInStore(buttons[1].getReference()), 0);

    scene.store().remove(buttons[0].getReference());
    toolbar->items()[0]->tap();
    GLToolbarButton gone;
    gone.title = MStringCRef(L"unchanged");
    scene.store().get(buttons[0].getReference(), gone);
    EXPECT_EQ(gone.title.toUtf8(), "unchanged") << "the press put nothing back";
}

TEST_F(ApplicationToolbarTest, ACopyFromAnotherThreadIsShownAtTheMainLoopsNextTurn) {
    const MSimpleVector<GLToolbarButton> first = sceneButtons({{L"A"}});
    toolbar->setTooltipItems(&first);
    const MSimpleVector<GLToolbarButton> second = sceneButtons({{L"B"}, {L"C"}});

    std::thread other([&] { toolbar->setTooltipItems(&second); });
    other.join(); // returns without the main thread's help
    ASSERT_EQ(toolbar->items().size(), 1u) << "items change on the main thread only";
    EXPECT_EQ(toolbar->items()[0]->title(), "A");

    loop.runOnce();
    ASSERT_EQ(toolbar->items().size(), 2u);
    EXPECT_EQ(toolbar->items()[1]->title(), "C");
}

TEST_F(ApplicationToolbarTest, AQueuedRebuildKeepsTheToolbarAlive) {
    const MSimpleVector<GLToolbarButton> buttons = sceneButtons({{L"A"}});
    std::weak_ptr<ApplicationToolbar> watched = toolbar;
    std::thread([&, held = toolbar] { held->setTooltipItems(&buttons); }).join();
    toolbar.reset();
    EXPECT_FALSE(watched.expired()) << "the queued rebuild holds it";
    loop.runOnce();
    EXPECT_TRUE(watched.expired());
}

// Under ThreadSanitizer: a scene replacing the list at about 1 kHz while the main thread
// rebuilds (queued and at once) and presses; the copy is only ever touched under its mutex.
TEST_F(ApplicationToolbarTest, AListReplacedAtOneKilohertzMeetsRebuildsAndPressesOnlyAtTheMutex) {
    const MSimpleVector<GLToolbarButton> lists[] = {sceneButtons({{L"A"}}),
                                                    sceneButtons({{L"B"}, {L"C"}})};
    toolbar->setTooltipItems(&lists[1]);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (unsigned turn = 0; !stop; ++turn) {
            toolbar->setTooltipItems(&lists[turn % 2]);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        loop.runOnce();
        toolbar->updateTooltipItems();
        for (const std::shared_ptr<BarButtonItem> &item :
             std::vector<std::shared_ptr<BarButtonItem>>(toolbar->items())) {
            item->tap();
        }
    }
    stop = true;
    writer.join();
    loop.runOnce();
    EXPECT_GT(triggeredInStore(lists[0][0].getReference()) +
                  triggeredInStore(lists[1][0].getReference()),
              0);
}

// The toolbar as a tab shows it, as the custom view of the tab's right bar button: the OpenGL
// view of the tab's scene window finds it through the content parent and hands it the window's
// buttons; its toggle item sends the tab into full screen.
class ApplicationToolbarInTabTest : public ::testing::Test, protected tabstest::ShownTab {
protected:
    ApplicationToolbarInTabTest() {
        auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
        allocator->setApplicationCreator(
            [this](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
                   Reference sceneWindow, platform::ui::View *) -> vorlund::MApplication * {
                return new tabstest::RecordingApplication(context, sceneWindow, log);
            });
        tab->setTabViewAllocator(allocator);
        tab->setEarlyReleaseContent(true);
        toolbar->setShowFullScreenToggle(true);
        toolbar->setTabViewController(tab);
        tab->navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(toolbar);
        showTab();
    }
    // The tab lets its scene window go while the OpenGL device is still there.
    ~ApplicationToolbarInTabTest() override { window.setRootViewController(nullptr); }
    // The scene window of the tab's application view.
    Reference sceneWindow() {
        auto *content = dynamic_cast<ApplicationView *>(tab->contentView().get());
        return content ? content->glWindowRef() : Reference();
    }

    testsupport::ScopedOpenGLDevice scene;
    std::vector<std::string> log;
    std::shared_ptr<ApplicationToolbar> toolbar = std::make_shared<ApplicationToolbar>();
};

TEST_F(ApplicationToolbarInTabTest, TheScenesButtonsReachTheTabsToolbarAndItsToggleWorks) {
    const Reference glWindow = sceneWindow();
    ASSERT_TRUE(glWindow.instanceId != 0) << "the tab's scene window";
    ASSERT_EQ(toolbar->items().size(), 0u);

    const Reference hold =
        scene
            .add<GLToolbarButton>(
                glWindow, [](GLToolbarButton &button) { button.title = MStringCRef(L"Hold"); })
            .getReference();
    const auto &items = toolbar->items();
    ASSERT_EQ(items.size(), 2u) << "the scene's button and the toggle";
    EXPECT_EQ(items[0]->title(), "Hold");

    items[0]->tap();
    GLToolbarButton pressed;
    scene.store().get(hold, pressed);
    EXPECT_EQ(pressed.triggered, 1);
    EXPECT_EQ(toolbar->items().size(), 2u) << "a press is no change of the toolbar";

    toolbar->items()[1]->tap();
    EXPECT_TRUE(tab->isFullScreen());
}

} // namespace
