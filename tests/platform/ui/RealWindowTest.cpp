// A real window on an X server: its frame loop, its input, a resize and a trip to the
// background. The test runs itself again in a child process with a display
// (tests/support/RealWindowChild.h).
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/NativeGLSurface.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLView.h"
#include "platform/ui/InputScriptPlayer.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/TabsWithDoneButton.h"
#include "tests/support/TouchRecordingView.h"
#include "tests/support/XKeyboardKeys.h"
#include "tests/support/XWindowLookup.h"

#include <GLES/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::ApplicationState;
using platform::NativeGLSurface;
using platform::Notification;
using platform::NotificationCenterImpl;
using platform::Outcome;
using platform::RunLoop;
using std::chrono::seconds;

namespace {

// A native window on the display, with the run loop and the SDL events that feed it; the
// window stops its frames and leaves the events before it goes.
struct NativeWindowRig {
    RunLoop loop;
    NotificationCenterImpl center;
    ApplicationState application{center};
    std::unique_ptr<Window> window;
    std::unique_ptr<SdlWindowEvents> events;

    void open(const std::string &title, Size size, Size minimum = {}) {
        Outcome<std::unique_ptr<NativeGLSurface>> surface =
            NativeGLSurface::open(title, static_cast<int>(size.width),
                                  static_cast<int>(size.height), pixelSizeOf(minimum, 1));
        ASSERT_TRUE(surface) << surface.error();
        std::cout << "video driver " << surface.value()->videoDriverName() << ", refresh rate "
                  << surface.value()->displayRefreshRate() << "\n";
        ASSERT_NE(surface.value()->videoDriverName(), "offscreen");
        window = std::make_unique<Window>(size, 1, std::move(surface).value());
        events = std::make_unique<SdlWindowEvents>(loop, application);
        events->addWindow(*window);
    }

    ~NativeWindowRig() {
        if (window) {
            window->stopFrames();
            events->removeWindow(*window);
        }
    }
};

// A GL view that fills its layer with one colour at every frame of its display link, rebuilds
// its framebuffer at every layout (as a scene view does) and stops drawing in the background.
class FrameCountingView : public GLView {
public:
    FrameCountingView(Window &window, NotificationCenterImpl &center)
        : GLView(window.rootView()->bounds()),
          _link(window, [this](DisplayLink &) { drawFrame(); }) {
        setAutoresizingMask(flexibleWidth | flexibleHeight);
        center.addObserver(ApplicationState::didEnterBackgroundNotification,
                           [this](const Notification &) { _link.setPaused(true); });
        center.addObserver(ApplicationState::willEnterForegroundNotification,
                           [this](const Notification &) { _link.setPaused(false); });
    }

    int frames = 0;
    int layouts = 0;

protected:
    void layoutSubviews() override {
        ++layouts;
        ASSERT_TRUE(makeContextCurrent());
        EXPECT_TRUE(createFramebuffer(true));
    }

private:
    void drawFrame() {
        ASSERT_TRUE(makeContextCurrent());
        bindFramebuffer();
        glClearColor(0.2f, 0.6f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_TRUE(present());
        ++frames;
    }

    DisplayLink _link;
};

TEST(RealWindowTest, RunsItsFrameLoopTakesInputResizesAndPauses) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }

    NativeWindowRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open("real window test", {200, 150}));
    RunLoop &loop = rig.loop;
    NotificationCenterImpl &center = rig.center;
    ApplicationState &application = rig.application;
    Window &window = *rig.window;
    auto scene = std::make_shared<FrameCountingView>(window, center);
    std::vector<std::string> touches;
    auto button = std::make_shared<testsupport::TouchRecordingView>(Rect{{10, 10}, {50, 30}},
                                                                    touches, "button");
    window.rootView()->addSubview(scene);
    window.rootView()->addSubview(button);
    window.startFrames(loop);

    // The frame loop runs; the first frame laid the scene out once.
    ASSERT_TRUE(loop.runUntil([&] { return scene->frames >= 10; }, 60));
    EXPECT_EQ(scene->layouts, 1);
    EXPECT_EQ(scene->framebufferWidth(), 200);

    // The X server resizes the window: one layout, a framebuffer of the new size.
    SDL_Window *native = SDL_GetWindowFromID(window.surface()->sdlWindowId());
    ASSERT_NE(native, nullptr);
    SDL_SetWindowSize(native, 320, 240);
    ASSERT_TRUE(loop.runUntil([&] { return window.size() == Size{320, 240}; }, 60));
    const int framesAtResize = scene->frames;
    ASSERT_TRUE(loop.runUntil([&] { return scene->frames >= framesAtResize + 5; }, 60));
    EXPECT_EQ(scene->layouts, 2);
    EXPECT_EQ(scene->framebufferWidth(), 320);
    EXPECT_EQ(scene->framebufferHeight(), 240);

    // A click on the button and a finger dragged across it, as SDL queues them.
    const std::uint32_t id = window.surface()->sdlWindowId();
    std::vector<SDL_Event> script(5);
    script[0].type = SDL_MOUSEBUTTONDOWN;
    script[0].button = {SDL_MOUSEBUTTONDOWN, 0, id, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 20, 20};
    script[1].type = SDL_MOUSEBUTTONUP;
    script[1].button = {SDL_MOUSEBUTTONUP, 0, id, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, 22, 21};
    for (int step = 0; step < 3; ++step) {
        SDL_Event &finger = script[2 + step];
        finger.tfinger.type = step == 0   ? SDL_FINGERDOWN
                              : step == 1 ? SDL_FINGERMOTION
                                          : SDL_FINGERUP;
        finger.tfinger.touchId = 3;
        finger.tfinger.fingerId = 9;
        finger.tfinger.x = (30.0f + 16 * step) / 320;
        finger.tfinger.y = 24.0f / 240;
        finger.tfinger.windowID = id;
    }
    for (SDL_Event &event : script) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    ASSERT_TRUE(loop.runUntil([&] { return touches.size() >= 5; }, 60));
    EXPECT_EQ(touches, (std::vector<std::string>{
                           "button began (10,10 was 10,10)", "button ended (12,11 was 10,10)",
                           "button began (20,14 was 20,14)", "button moved (36,14 was 20,14)",
                           "button ended (52,14 was 36,14)"}));

    // Background: the loop stops drawing; foreground: it runs again.
    SDL_Event move{};
    move.type = SDL_APP_DIDENTERBACKGROUND;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    ASSERT_TRUE(loop.runUntil([&] { return application.isInBackground(); }, 60));
    const int framesInBackground = scene->frames;
    loop.runFor(0.2);
    EXPECT_EQ(scene->frames, framesInBackground);
    move.type = SDL_APP_WILLENTERFOREGROUND;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    ASSERT_TRUE(loop.runUntil([&] { return scene->frames >= framesInBackground + 5; }, 60));
}

// The user, or a window manager, gives the window a size of their own as it comes up, before the
// program has heard of it and while the program still sets its window up: the window keeps that
// size, held at the smallest size it opened with, and never goes back to the size it opened at.
TEST(RealWindowMinimumSizeTest, ASizeGivenAsTheWindowComesUpIsKeptHeldAtTheMinimum) {
    if (!testsupport::isRealWindowChild()) {
        if (testsupport::findOnPath("xdotool").empty()) {
            std::cout << "NOT RUN: the minimum size test needs xdotool\n";
            GTEST_SKIP() << "no xdotool";
        }
        testsupport::runSuiteWithDisplay();
        return;
    }
    const struct {
        int width, height;
        int keptWidth, keptHeight;
    } cases[] = {
        {400, 360, 400, 360},
        {100, 100, 320, 320},
        {600, 200, 600, 320},
    };
    for (const auto &testCase : cases) {
        const std::string title = "minimum size test " + std::to_string(testCase.width) + "x" +
                                  std::to_string(testCase.height);
        SCOPED_TRACE(title);
        NativeWindowRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open(title, {320, 480}, {320, 320}));
        const std::optional<unsigned long> shown =
            testsupport::waitForWindow(getpid(), title, seconds(120));
        ASSERT_TRUE(shown);
        // Done once the X server has the new size, while the program has not read its news.
        ASSERT_EQ(
            testsupport::runProgram({testsupport::findOnPath("xdotool"), "windowsize", "--sync",
                                     std::to_string(*shown), std::to_string(testCase.width),
                                     std::to_string(testCase.height)}),
            0);
        // The program goes on setting its window up, as a program does once its window exists.
        rig.window->setMinimumSize({320, 320});
        std::optional<testsupport::XWindowPlace> place;
        EXPECT_TRUE(rig.loop.runUntil(
            [&] {
                place = testsupport::placeOf(*shown);
                return place && place->width == testCase.keptWidth &&
                       place->height == testCase.keptHeight &&
                       rig.window->size() ==
                           Size{double(testCase.keptWidth), double(testCase.keptHeight)};
            },
            10))
            << "the window is " << (place ? place->width : 0) << "x" << (place ? place->height : 0);
        // Nothing puts the size back later.
        rig.loop.runFor(0.3);
        place = testsupport::placeOf(*shown);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->width, testCase.keptWidth);
        EXPECT_EQ(place->height, testCase.keptHeight);
    }
}

// Real X input from xdotool (XTEST, as a user's mouse and keyboard give it) in a window of a
// tab bar controller: a click selects the second tab, back on the first a click sends its
// navigation bar's button, and typing into its text field, a non-ASCII letter among the keys,
// changes the text with one notification per letter.
TEST(RealWindowInputTest, XdotoolClicksTabsAndBarButtonsAndTypesIntoAField) {
    if (!testsupport::isRealWindowChild()) {
        if (testsupport::findOnPath("xdotool").empty()) {
            std::cout << "NOT RUN: the real-input test needs xdotool\n";
            GTEST_SKIP() << "no xdotool";
        }
        testsupport::runSuiteWithDisplay();
        return;
    }
    NativeWindowRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open("xdotool window test", {320, 240}));
    ASSERT_EQ(testsupport::giveKeysTo({"adiaeresis"}), "");
    RunLoop &loop = rig.loop;
    Window &window = *rig.window;

    testsupport::TabsWithDoneButton screen;
    const std::shared_ptr<TextField> &field = screen.field;
    const std::shared_ptr<TabBarController> &tabs = screen.tabs;
    const int &doneTaps = screen.doneTaps;
    window.setRootViewController(tabs);
    std::vector<std::string> changes;
    const std::uint64_t observer = TextField::addTextDidChangeObserver([&](TextField &sender) {
        changes.push_back(&sender == field.get() ? sender.text() : "?");
    });
    window.startFrames(loop);
    loop.runFor(0.3); // mapped and drawn

    const std::string xdotool = testsupport::findOnPath("xdotool");
    const std::optional<unsigned long> shown =
        testsupport::waitForWindow(getpid(), "xdotool window test", seconds(120));
    ASSERT_TRUE(shown);
    const std::string id = std::to_string(*shown);
    ASSERT_EQ(testsupport::runProgram({xdotool, "windowfocus", "--sync", id}), 0);
    auto click = [&](int x, int y) {
        ASSERT_EQ(testsupport::runProgram({xdotool, "mousemove", "--window", id, "--sync",
                                           std::to_string(x), std::to_string(y), "click", "1"}),
                  0);
    };

    const int tabBarMiddle = 240 - static_cast<int>(TabBarController::barHeight) / 2;
    click(160, tabBarMiddle);
    ASSERT_TRUE(loop.runUntil([&] { return tabs->selectedIndex() == 1; }, 60));
    click(50, tabBarMiddle);
    ASSERT_TRUE(loop.runUntil([&] { return tabs->selectedIndex() == 0; }, 60));
    click(290, 22);
    ASSERT_TRUE(loop.runUntil([&] { return doneTaps == 1; }, 60));
    const Point fieldCentre = field->frameInWindow().centre();
    click(static_cast<int>(fieldCentre.x), static_cast<int>(fieldCentre.y));
    ASSERT_TRUE(loop.runUntil([&] { return field->isEditing(); }, 60));
    // The window reads the keys only once they are all typed, as a busy program does: each
    // letter is still the one typed (the non-ASCII one has a key of its own, given above).
    ASSERT_EQ(testsupport::runProgram({xdotool, "type", "--delay", "100",
                                       "a\xC3\xA4"
                                       "b"}),
              0);
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return field->text() == "a\xC3\xA4"
                                    "b";
        },
        5))
        << "the field shows \"" << field->text() << "\"";
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "a\xC3\xA4",
                                                 "a\xC3\xA4"
                                                 "b"}));

    TextField::removeTextDidChangeObserver(observer);
    window.setRootViewController(nullptr);
}

// The same taps and typing from a script, as SDL's events in the real window's queue.
TEST(RealWindowScriptTest, AScriptTapsTabsAndBarButtonsAndTypesIntoAField) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    NativeWindowRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open("script window test", {320, 240}));
    Window &window = *rig.window;
    testsupport::TabsWithDoneButton screen;
    window.setRootViewController(screen.tabs);
    window.startFrames(rig.loop);
    rig.loop.runFor(0.3); // mapped and drawn

    const auto script = InputScript::parse(screen.script(window.size()));
    ASSERT_TRUE(script) << script.error();
    const auto played = InputScriptPlayer(rig.loop, window).play(script.value());
    ASSERT_TRUE(played) << played.error();
    EXPECT_EQ(screen.log, (std::vector<std::string>{"tab 1", "tab 0", "Done"}));
    EXPECT_EQ(screen.field->text(), "a\xC3\xA4 ");
    window.setRootViewController(nullptr);
}

} // namespace
